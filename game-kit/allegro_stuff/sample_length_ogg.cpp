// sample_length_ogg.cpp: what Allegro's Vorbis and Opus readers allocate.
// Each allocates the total its library reports (ov_pcm_total, op_pcm_total)
// times the first stream's channels, and decodes no more than that. The
// total is the sum, over the chained streams, of the last granule position
// of each (less where it starts), found by seeking about the file: so it is
// at most the number of streams begun times the largest granule position of
// any page of theirs. The libraries take any page whose checksum holds,
// wherever a seek lands, even one inside another page's body; so every
// offset is tried, not only where the pages follow each other.
#include "sample_length_formats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace sample_formats {
namespace {
constexpr std::size_t page_header = 27;
constexpr std::size_t longest_page = page_header + 255 + 255 * 255;

std::array<std::uint32_t, 256> crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int b = 0; b < 8; ++b)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}

// The page checksum, over the page with its checksum field taken as zero.
std::uint32_t page_crc(const unsigned char* page, std::size_t n) {
    static const std::array<std::uint32_t, 256> table = crc_table();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

std::uint64_t le64(const unsigned char* p) { return static_cast<std::uint64_t>(le32(p + 4)) << 32 | le32(p); }

// A stream's first page: its codec's identification header opens the body.
struct stream_start {
    bool audio = false;
    unsigned int channels = 0, rate = 0;
};

stream_start identify(const unsigned char* body, std::size_t n, bool opus) {
    stream_start s;
    if (opus && n >= 19 && std::memcmp(body, "OpusHead", 8) == 0) {
        s.audio = true;
        s.channels = body[9];
        s.rate = 48000; // Allegro's Opus samples are always at this rate
    } else if (!opus && n >= 16 && std::memcmp(body, "\x01vorbis", 7) == 0) {
        s.audio = true;
        s.channels = body[11];
        s.rate = le32(body + 12);
    }
    return s;
}
} // namespace

sample_length measure_ogg(byte_source& file, bool opus) {
    // The checksums cost a read of every page; a file packed with page
    // headers inside pages could make that quadratic, so it has a budget.
    std::uint64_t budget = saturating_add(saturating_mul(file.size(), 2), 1 << 20);
    bool over_budget = false;
    std::map<std::uint32_t, std::uint64_t> highest; // serial number → largest granule position
    std::vector<std::uint32_t> begun;               // the serial number of each audio stream begun
    unsigned int channels = 0, rate = 0;
    std::vector<unsigned char> page(longest_page);
    find_each(file, 0, 'O', page_header + 255, [&](std::uint64_t at, const unsigned char* p, std::size_t available) {
        if (available < page_header || std::memcmp(p, "OggS", 4) != 0)
            return true;
        const std::size_t segments = p[26];
        if (available < page_header + segments)
            return true;
        std::size_t body = 0;
        for (std::size_t k = 0; k < segments; ++k)
            body += p[page_header + k];
        const std::size_t length = page_header + segments + body;
        if (at + length > file.size())
            return true;
        if (length > budget) {
            over_budget = true;
            return false;
        }
        budget -= length;
        if (file.read(at, page.data(), length) != length || page_crc(page.data(), length) != le32(page.data() + 22))
            return true;
        const std::uint64_t granule = le64(page.data() + 6);
        const std::uint32_t serial = le32(page.data() + 14);
        if (page[5] & 0x02) { // the first page of a stream
            const stream_start s = identify(page.data() + page_header + segments, body, opus);
            if (s.audio) {
                if (begun.empty())
                    rate = s.rate;
                begun.push_back(serial);
                channels = std::max(channels, s.channels);
            }
        }
        // All ones: no packet ends on this page.
        if (granule != UINT64_MAX) {
            std::uint64_t& h = highest[serial];
            h = std::max(h, granule);
        }
        return true;
    });
    if (over_budget)
        return with_verdict(sample_length::verdict::length_unknown);
    // No stream the reader decodes, or one of no channels: it refuses the file.
    if (begun.empty() || channels == 0)
        return with_verdict(sample_length::verdict::unreadable);
    // Granule positions count as unsigned: Opus orders them so, and a Vorbis
    // one below zero makes no length Allegro can allocate.
    std::uint64_t largest = 0;
    for (std::uint32_t serial : begun)
        largest = std::max(largest, highest[serial]);
    return measured(saturating_mul(begun.size(), largest), channels, rate);
}

} // namespace sample_formats
