// clipboard.cpp: kiv.copy_to_clipboard.
#include "clipboard.h"

#include "game_window.h"

#include <allegro5/allegro.h>

bool copy_luabridge(std::string s) {
    if (!disp)
        return false;
    return al_set_clipboard_text(disp, s.c_str());
}
