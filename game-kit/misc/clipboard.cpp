// clipboard.cpp: copy_to_clipboard.
#include "clipboard.h"

#include "file_checks.h"
#include "game_window.h"

#include <allegro5/allegro.h>

bool copy_to_clipboard(const std::string& text) {
    if (!disp || has_nul(text))
        return false; // the clipboard would get the text cut short
    return al_set_clipboard_text(disp, text.c_str());
}
