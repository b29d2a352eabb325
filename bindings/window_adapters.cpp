// window_adapters.cpp: game_window_luabridge and end_game_luabridge.
#include "window_adapters.h"

#include "../game-kit/misc/file_checks.h"
#include "../game-kit/misc/game_window.h"
#include "../game-kit/misc/shutdown.h"

#include <allegro5/allegro.h>

bool game_window_luabridge(std::string title, bool show_window) {
    if (has_nul(title))
        return false; // the title would be cut short
    if (show_window && !disp) {
        disp = game_window(title, true, nullptr);
        return disp != nullptr;
    }
    // Without a window wanted, or with one there already.
    int code = 0;
    game_window(title, false, &code);
    if (show_window && code == 0)
        al_set_window_title(disp, title.c_str());
    return code == 0;
}

void end_game_luabridge() {
    end_game(disp);
    disp = nullptr;
}
