// constants_linux.h: what this platform fixes once, as constants.
#pragma once

namespace platform {
// The speech daemon is the only other way to speak here: the first reader
// opens the engine's own voice when no daemon answers.
constexpr bool voice_opens_with_first_reader = true;
// PulseAudio keeps waking a process for a voice that plays nothing: an idle
// voice is worth closing.
constexpr bool idle_voice_may_close = true;
// What ends a folder's name in a path.
constexpr const char* path_separators = "/";
} // namespace platform
