// voice_rate.h: the built-in voice's speed in words a minute, set by the
// readers on the main thread and read by the thread that synthesizes. Kept
// apart from the synthesizer so that what sets it needs no speech library.
#pragma once

#include <atomic>

inline std::atomic<int> wanted_voice_rate{175};
