// braille_display.h: the player's braille display, where the platform has one
// of its own beside the screen readers (brltty's BrlAPI on Linux; on Windows
// the readers' back-ends drive the display and this service has none). The
// display shows one text at a time, a window of it at once; the display's own
// panning keys move the window through the text, so a text is never cut.
// Safe from any thread; keys are read on a thread of the service's own.
#pragma once

#include <string>

namespace braille_display {

// Takes the display unless it is held already; false when none answers. The
// first attempt after a give_back is the only one: a display that did not
// answer is not asked again until then.
bool take();
// True while the display is held.
bool held();
// Replaces what the display shows, from the text's first cell; true when the
// display took it.
bool show(const std::string& text);
// True once for every routing key pressed since the last look (or since the
// display was taken).
bool take_routing_key();
// Gives the display back to whatever showed before (brltty's own screen, a
// desktop reader). Also done at the process's exit.
void give_back();

} // namespace braille_display
