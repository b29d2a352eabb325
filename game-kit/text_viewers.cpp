// text_viewers.cpp: placeholder until the menu work lands.
#include "text_viewers.h"

void instructions() {}
void credits() {}
void credits(ALLEGRO_DISPLAY*, std::string) {}
void credits_luabridge() { credits(); }
