// early_voice.h: whether the first reader opens the engine's own voice when
// no daemon answers (early_voice_<os>.cpp). That is so where the daemon is
// the only other way to speak; where screen readers may run, their objects
// come with their first test and the first reader makes nothing.
#pragma once

bool voice_opens_with_first_reader();
