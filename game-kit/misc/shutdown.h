// shutdown.h: taking the engine down at the end of the run, in its fixed
// order: background sounds, audio, keyboard, window, Allegro.
#pragma once

struct ALLEGRO_DISPLAY;

int end_game(ALLEGRO_DISPLAY* disp); // always 0; disp may be null
