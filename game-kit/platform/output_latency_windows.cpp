// output_latency_windows.cpp: Allegro's DirectSound voice has a queue of its
// own size, which a voice cannot ask to change. Made again, it has been heard
// (under Wine) to lose the first 50 ms of the next sound, so it stays open.
#include "../output_latency.h"

bool idle_voice_may_close() { return false; }

output_latency_hint::output_latency_hint(int) {}

output_latency_hint::~output_latency_hint() = default;
