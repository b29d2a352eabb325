// output_latency_windows.cpp: Allegro's DirectSound voice has a queue of its
// own size, which a voice cannot ask to change.
#include "output_latency.h"

output_latency_hint::output_latency_hint(int) {}

output_latency_hint::~output_latency_hint() = default;
