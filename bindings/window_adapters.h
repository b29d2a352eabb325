// window_adapters.h: the game window as scripts and the start sequence see it,
// kept in the global disp.
#pragma once

#include <string>

// kiv.game_window: one window per game; a second call keeps the first and
// renames it.
bool game_window_luabridge(std::string title, bool show_window);
void end_game_luabridge(); // end_game with the global window, which it clears
