// output_latency_windows.cpp: Allegro's DirectSound voice has a queue of its
// own size, which a voice cannot ask to change; nor does an idle one make
// another voice wake more often, so closing it would spare nothing measured.
#include "../output_latency.h"

bool idle_voice_may_close() { return false; }

output_latency_hint::output_latency_hint(int) {}

output_latency_hint::~output_latency_hint() = default;
