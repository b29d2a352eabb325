// bench_sound3d: sound3d::load of a file already in the decoded-file cache
// (the buffer is only attached). Needs an audio server (run it under
// tests/harness/kivtest.py run).
#include "game-kit/sound3d/sound3d.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace {
using clock_type = std::chrono::steady_clock;

void put16(std::ofstream& f, std::uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); }
void put32(std::ofstream& f, std::uint32_t v) {
    put16(f, std::uint16_t(v & 0xffff));
    put16(f, std::uint16_t(v >> 16));
}

// A mono 16-bit 440 Hz tone, `seconds` long.
bool write_tone(const char* path, double seconds) {
    std::ofstream f(path, std::ios::binary);
    const std::uint32_t rate = 44100, frames = std::uint32_t(seconds * rate);
    f.write("RIFF", 4);
    put32(f, 36 + frames * 2);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, rate);
    put32(f, rate * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i)
        put16(f, std::uint16_t(std::int16_t(8000 * std::sin(2 * 3.141592653589793 * 440 * i / rate))));
    return bool(f);
}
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
