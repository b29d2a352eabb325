// clipboard.h: putting text on the clipboard through the game window.
#pragma once

#include <string>

bool copy_luabridge(std::string s); // kiv.copy_to_clipboard; false without a window
