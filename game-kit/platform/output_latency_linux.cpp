// output_latency_linux.cpp: libpulse reads PULSE_LATENCY_MSEC each time a
// stream connects, which Allegro's PulseAudio voice does when it is made.
#include "output_latency.h"

#include <cstdlib>
#include <string>

namespace {
const char* const variable = "PULSE_LATENCY_MSEC";
}

output_latency_hint::output_latency_hint(int milliseconds) {
    if (std::getenv(variable))
        return;
    applied = setenv(variable, std::to_string(milliseconds).c_str(), 1) == 0;
}

output_latency_hint::~output_latency_hint() {
    if (applied)
        unsetenv(variable);
}
