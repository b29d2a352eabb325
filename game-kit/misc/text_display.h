// text_display.h: one line of text drawn large and centred in the game window,
// for a sighted helper beside the player. What is heard does not change.
#pragma once

#include <string>

// Clears the window and draws text in white, centred and wrapped to the
// window's width, in the deployment's window font. False without the window or
// the font.
bool show_line(const std::string& text);
