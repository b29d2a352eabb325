// start_game.h: the expression that starts the game.
#pragma once

#include <string>

extern const std::string start_game_code;
