// clipboard.h: putting text on the clipboard through the game window.
#pragma once

#include <string>

bool copy_to_clipboard(const std::string& text); // false without a window
