// bench_sound3d: sound3d::load of a file already in the decoded-file cache
// (the buffer is only attached). Needs an audio server (run it under
// tests/harness/kivtest.py run).
#include "game-kit/sound3d/sound3d.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "tone_file.h"

namespace {
using clock_type = std::chrono::steady_clock;
} // namespace

int main() {
    const char* file = "bench_sound3d.wav";
    if (!write_tone(file, 2)) {
        std::fprintf(stderr, "could not write %s\n", file);
        return 1;
    }
    sound3d first;
    auto start = clock_type::now();
    if (!first.load(file)) {
        std::fprintf(stderr, "no 3D audio device\n");
        return 1;
    }
    const double decode_us = std::chrono::duration<double, std::micro>(clock_type::now() - start).count();
    sound3d s;
    const int loads = 100000;
    int failed = 0;
    start = clock_type::now();
    for (int i = 0; i < loads; ++i)
        failed += s.load(file) ? 0 : 1;
    const double cached_us = std::chrono::duration<double, std::micro>(clock_type::now() - start).count() / loads;
    std::printf("sound3d::load, first (decodes 2 s of mono): %.0f us\n", decode_us);
    std::printf("sound3d::load, cached: %.3f us per load over %d loads (%d failed)\n", cached_us, loads, failed);
    std::remove(file);
    return failed == 0 ? 0 : 1;
}
