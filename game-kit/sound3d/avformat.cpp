// avformat.cpp: a WAV-only stand-in for the FFmpeg decoder (16-bit PCM or
// float, mono or stereo, 44100 Hz), so that the 3D sounds build and run.
#include "avformat.h"

#include "../file_checks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr std::uint32_t wanted_rate = 44100;

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

struct wav_format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
};

int fail(const char* message, const char* path) {
    std::fprintf(stderr, message, path);
    return -1;
}

double sample_at(const wav_format& f, const unsigned char* p) {
    if (f.tag == 1)
        return static_cast<std::int16_t>(le16(p)) / 32768.0;
    if (f.bits == 32) {
        std::uint32_t bits = le32(p);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::uint64_t bits = le32(p) | std::uint64_t(le32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
} // namespace

int decode_audio_file(const char* path, double** data, int* size, int* channels) {
    *data = nullptr;
    *size = 0;
    if (!path || !is_regular_file(path))
        return fail("Could not open file '%s'\n", path ? path : "");
    std::ifstream in(path, std::ios::binary);
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail("Could not open file '%s'\n", path);
    wav_format f;
    bool have_format = false;
    for (;;) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8))
            return fail("Could not retrieve audio stream from file '%s'\n", path);
        const std::uint32_t length = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            if (length < 16 || !in.read(reinterpret_cast<char*>(fmt), std::min<std::uint32_t>(length, 40)))
                return fail("Could not retrieve stream info from file '%s'\n", path);
            f.tag = le16(fmt);
            f.channels = le16(fmt + 2);
            f.rate = le32(fmt + 4);
            f.bits = le16(fmt + 14);
            if (f.tag == 0xFFFE && length >= 26)
                f.tag = le16(fmt + 24); // the sub-format's first two bytes
            in.seekg(length - std::min<std::uint32_t>(length, 40) + (length & 1), std::ios::cur);
            have_format = true;
            continue;
        }
        if (std::memcmp(head, "data", 4) != 0) {
            in.seekg(std::streamoff(length) + (length & 1), std::ios::cur);
            continue;
        }
        const bool pcm16 = f.tag == 1 && f.bits == 16;
        const bool floats = f.tag == 3 && (f.bits == 32 || f.bits == 64);
        if (!have_format || !(pcm16 || floats) || f.channels < 1 || f.channels > 2 || f.rate != wanted_rate)
            return fail("Could not retrieve audio stream from file '%s'\n", path);
        const std::uint32_t frame_bytes = f.channels * f.bits / 8u;
        std::uint64_t frames = length / frame_bytes;
        if (frames * f.channels > std::uint64_t(INT_MAX) / sizeof(double))
            frames = std::uint64_t(INT_MAX) / sizeof(double) / f.channels;
        std::vector<unsigned char> raw;
        std::vector<double> out;
        const std::size_t chunk_frames = 65536;
        while (frames > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, chunk_frames));
            raw.resize(n * frame_bytes);
            in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
            const std::size_t got = static_cast<std::size_t>(in.gcount()) / frame_bytes;
            for (std::size_t i = 0; i < got * f.channels; ++i)
                out.push_back(sample_at(f, raw.data() + i * (f.bits / 8u)));
            if (got < n)
                break; // a truncated file gives what it holds
            frames -= n;
        }
        *channels = f.channels;
        if (out.empty())
            return 0;
        *data = static_cast<double*>(std::malloc(out.size() * sizeof(double)));
        if (!*data) {
            std::fputs("Error allocating the frame\n", stderr);
            return -1;
        }
        std::memcpy(*data, out.data(), out.size() * sizeof(double));
        *size = static_cast<int>(out.size() / f.channels);
        return 0;
    }
}
