// constants_windows.h: what this platform fixes once, as constants.
#pragma once

namespace platform {
// Screen readers and SAPI may speak here, and their objects (COM among them)
// come only with their first test: the first reader makes nothing.
constexpr bool voice_opens_with_first_reader = false;
// Allegro's DirectSound voice has a queue of its own size, and an idle one
// makes no other voice wake more often: closing it would spare nothing.
constexpr bool idle_voice_may_close = false;
// What ends a folder's name in a path.
constexpr const char* path_separators = "/\\";
} // namespace platform
