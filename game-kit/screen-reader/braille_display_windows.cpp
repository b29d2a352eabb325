// braille_display_windows.cpp: no display of the engine's own; the screen
// readers' back-ends show braille (speech_backend::braille).
#include "braille_display.h"

namespace braille_display {

bool take() { return false; }
bool held() { return false; }
bool show(const std::string&) { return false; }
bool take_routing_key() { return false; }
void give_back() {}

} // namespace braille_display
