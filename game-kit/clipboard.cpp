// clipboard.cpp: kiv.copy_to_clipboard.
#include "clipboard.h"

#include "file_checks.h"
#include "game_window.h"

#include <allegro5/allegro.h>

bool copy_luabridge(std::string s) {
    if (!disp || has_nul(s))
        return false; // the clipboard would get the text cut short
    return al_set_clipboard_text(disp, s.c_str());
}
