// game_window.h: bringing up Allegro, audio, codecs, the keyboard and the
// 640 x 480 game window.
#pragma once

#include <string>

struct ALLEGRO_DISPLAY;

extern ALLEGRO_DISPLAY* disp; // the game window, null until kiv.game_window makes it

// Result codes written to *errors: 0 success, 1 system, 2 audio, 3 codecs,
// 4 keyboard, 5 display.
ALLEGRO_DISPLAY* game_window(const std::string& gameTitle, bool show_window, int* errors);

// Keys come only through the game window. Without it, whatever waits for keys
// would wait forever: this logs "<what>: there is no window to take keys
// from.\n" and returns false.
bool window_takes_keys(const char* what);
