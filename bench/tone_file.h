// tone_file.h: the benchmarks' test sound, a mono 16-bit 44.1 kHz sine tone
// written as a WAV file.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>

// Writes a 44-byte header and then the samples, low byte first whatever the host's byte order;
// returns false if the file could not be opened.
inline bool write_tone(const char* path, double seconds, double frequency = 440) {
    std::ofstream f(path, std::ios::binary);
    auto put16 = [&f](std::uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); };
    auto put32 = [&put16](std::uint32_t v) {
        put16(std::uint16_t(v & 0xffff));
        put16(std::uint16_t(v >> 16));
    };
    const std::uint32_t rate = 44100, frames = std::uint32_t(seconds * rate);
    f.write("RIFF", 4);
    // Counts the bytes after this field, 36 of header plus two per frame: one second gives 36 +
    // 88200 = 88236.
    put32(36 + frames * 2);
    f.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    f.write("data", 4);
    put32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i)
        put16(std::uint16_t(std::int16_t(8000 * std::sin(2 * 3.141592653589793 * frequency * i / rate))));
    return bool(f);
}
