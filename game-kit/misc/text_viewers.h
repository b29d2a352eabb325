// text_viewers.h: the manual and credits viewers and the built-in credits.
#pragma once

#include <string>

struct ALLEGRO_DISPLAY;

void instructions();                                       // "manual.txt"
void credits();                                            // "credits.txt"
void credits(ALLEGRO_DISPLAY* disp, std::string gameName); // the built-in credits screen
