// sample_length_formats.h: what the format measurers of sample_length share.
// Each one follows its Allegro reader (and the codec library under it) step by
// step, so that it sees the length fields the reader will see.
#pragma once

#include "sample_length.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace sample_formats {

sample_length measure_wav(byte_source& file);
sample_length measure_voc(byte_source& file);
sample_length measure_flac(byte_source& file);
// Vorbis (the ".ogg" reader) or Opus (the ".opus" reader).
sample_length measure_ogg(byte_source& file, bool opus);

// frames × channels against max_sample_values: fits or too_long.
sample_length measured(std::uint64_t frames, unsigned int channels, unsigned int rate);

inline sample_length with_verdict(sample_length::verdict v) {
    sample_length s;
    s.result = v;
    return s;
}

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

inline std::uint32_t le16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0]) | p[1] << 8; }
inline std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint32_t le24(const unsigned char* p) { return le16(p) | static_cast<std::uint32_t>(p[2]) << 16; }
inline std::uint32_t be24(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// Reading forward through a file, a block at a time.
class byte_cursor {
  public:
    explicit byte_cursor(byte_source& source, std::uint64_t at = 0) : source(source), next(at) {}
    // False at the end of the file.
    bool byte(unsigned char& out);
    bool bytes(unsigned char* out, std::size_t n);
    void skip(std::uint64_t n) { next = saturating_add(next, n); }
    std::uint64_t offset() const { return next; }

  private:
    byte_source& source;
    std::uint64_t next;
    std::vector<unsigned char> block;
    std::uint64_t block_at = 0;
};

// Calls visit(offset, bytes, available) at each offset from `from` on where
// the byte is `first`, with `look` bytes or all that remain of the file
// available there. visit returns false to stop the search.
template <class Visit>
void find_each(byte_source& file, std::uint64_t from, unsigned char first, std::size_t look, Visit visit) {
    constexpr std::size_t step = 1 << 16;
    std::vector<unsigned char> block(step + look);
    for (std::uint64_t at = from; at < file.size(); at += step) {
        const std::size_t got = file.read(at, block.data(), block.size());
        if (got == 0)
            return;
        // Offsets past `step` come again at the start of the next block.
        const std::size_t here = got < block.size() ? got : step;
        const unsigned char* p = block.data();
        const unsigned char* end = p + here;
        while ((p = static_cast<const unsigned char*>(std::memchr(p, first, end - p))) != nullptr) {
            if (!visit(at + (p - block.data()), p, got - (p - block.data())))
                return;
            ++p;
        }
        if (got < block.size())
            return;
    }
}

} // namespace sample_formats
