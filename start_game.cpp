// start_game.cpp: the start expression; it loads the embedded start module.
#include "start_game.h"

const std::string start_game_code = "require('creepstead')";
