// sample_length_flac.cpp: what Allegro's FLAC reader allocates and decodes.
// It allocates what STREAMINFO declares (total samples × channels × bytes a
// sample), then grows that buffer for every frame libFLAC decodes beyond it.
// libFLAC stops at the declared total by the sample numbers the frame headers
// carry, which a file can keep low: so the decoded length is bounded by the
// block sizes of every frame header in the file, whatever the numbers say.
#include "sample_length_formats.h"

#include <algorithm>
#include <cstring>

namespace sample_formats {
namespace {
struct stream_info {
    bool seen = false;
    std::uint64_t total = 0; // the last STREAMINFO's, as Allegro keeps it
    unsigned int channels = 0, bits = 0, rate = 0;
    std::uint64_t most_total = 0; // the largest of every STREAMINFO read
    unsigned int most_channels = 0;
};

// libFLAC's search for the stream marker: ID3v2 tags are skipped and other
// bytes passed over, and a frame sync before the marker means no metadata.
bool find_marker(byte_cursor& in) {
    static const unsigned char marker[4] = {'f', 'L', 'a', 'C'};
    static const unsigned char id3[3] = {'I', 'D', '3'};
    unsigned int i = 0, id = 0;
    bool cached = false;
    unsigned char x = 0;
    while (i < 4) {
        if (!cached && !in.byte(x))
            return false;
        cached = false;
        if (x == marker[i]) {
            ++i;
            id = 0;
            continue;
        }
        if (id >= 3)
            return false;
        if (x == id3[id]) {
            ++id;
            i = 0;
            if (id == 3) {
                unsigned char tag[7];
                if (!in.bytes(tag, sizeof tag))
                    return false;
                std::uint64_t skip = 0;
                for (int k = 3; k < 7; ++k)
                    skip = skip << 7 | (tag[k] & 0x7F);
                in.skip(skip);
            }
            continue;
        }
        id = 0;
        if (x == 0xFF) {
            if (!in.byte(x))
                return false;
            if (x == 0xFF)
                cached = true;
            else if (x >> 1 == 0x7C)
                return false;
        }
        i = 0;
    }
    return true;
}

// The metadata blocks up to the last one, as libFLAC reads them: STREAMINFO
// takes 34 bytes whatever its header says, every other block its length.
stream_info read_metadata(byte_cursor& in) {
    stream_info info;
    for (;;) {
        unsigned char header[4];
        if (!in.bytes(header, sizeof header))
            return info;
        const unsigned int type = header[0] & 0x7F;
        const std::uint32_t length = be24(header + 1);
        if (type == 127)
            return info;
        if (type == 0) {
            unsigned char si[34];
            if (!in.bytes(si, sizeof si))
                return info;
            info.seen = true;
            info.rate = be24(si + 10) >> 4;
            info.channels = ((si[12] >> 1) & 7) + 1;
            info.bits = ((si[12] & 1) << 4 | si[13] >> 4) + 1;
            info.total = static_cast<std::uint64_t>(si[13] & 0xF) << 32 | be24(si + 14) << 8 | si[17];
            info.most_total = std::max(info.most_total, info.total);
            info.most_channels = std::max(info.most_channels, info.channels);
            if (length > sizeof si)
                in.skip(length - sizeof si);
        } else {
            in.skip(length);
        }
        if (header[0] & 0x80)
            return info;
    }
}

unsigned char crc8(const unsigned char* p, std::size_t n) {
    unsigned int crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
    }
    return static_cast<unsigned char>(crc);
}

// The length of a coded frame or sample number from its first byte, 0 when
// no number starts so.
std::size_t coded_number_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    for (std::size_t length = 2; length <= 7; ++length) {
        const unsigned int ones = (0xFF00u >> length) & 0xFF; // length ones, then a zero
        if ((lead & (ones | (0x80u >> length))) == ones)
            return length;
    }
    return 0;
}

// The block size of a frame header starting at p (0xFF), 0 when libFLAC
// would not take it for one: no sync, a reserved block size, a coded number
// that is not one, or a header checksum that does not match.
std::uint32_t frame_block_size(const unsigned char* p, std::size_t available) {
    if (available < 6 || (p[1] != 0xF8 && p[1] != 0xF9))
        return 0;
    const unsigned int size_code = p[2] >> 4, rate_code = p[2] & 0xF;
    const std::size_t coded = coded_number_length(p[4]);
    if (size_code == 0 || coded == 0)
        return 0;
    std::size_t n = 4 + coded;
    const std::size_t size_bytes = size_code == 6 ? 1 : size_code == 7 ? 2 : 0;
    const std::size_t rate_bytes = rate_code == 12 ? 1 : (rate_code == 13 || rate_code == 14) ? 2 : 0;
    // The header then its checksum byte.
    if (n + size_bytes + rate_bytes >= available)
        return 0;
    for (std::size_t k = 5; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    std::uint32_t size;
    if (size_code == 1)
        size = 192;
    else if (size_code <= 5)
        size = 576u << (size_code - 2);
    else if (size_code == 6)
        size = p[n] + 1u;
    else if (size_code == 7)
        size = (static_cast<std::uint32_t>(p[n]) << 8 | p[n + 1]) + 1u;
    else
        size = 256u << (size_code - 8);
    n += size_bytes + rate_bytes;
    return crc8(p, n) == p[n] ? size : 0;
}
} // namespace

sample_length measure_flac(byte_source& file) {
    byte_cursor in(file);
    if (!find_marker(in))
        return with_verdict(sample_length::verdict::unreadable);
    const stream_info info = read_metadata(in);
    // Fewer than 8 bits a sample: Allegro refuses the stream.
    if (!info.seen || info.bits < 8)
        return with_verdict(sample_length::verdict::unreadable);
    // Allegro sizes the sample by the declared total: with none it decodes
    // the whole stream to make a sample of no frames.
    if (info.total == 0)
        return with_verdict(sample_length::verdict::length_unknown);
    sample_length declared = measured(info.most_total, info.most_channels, info.rate);
    if (declared.result != sample_length::verdict::fits)
        return declared;
    // The channel count Allegro writes every frame with is STREAMINFO's.
    const std::uint64_t most_frames = max_sample_values / info.most_channels;
    std::uint64_t decoded = 0;
    find_each(file, in.offset(), 0xFF, 16, [&](std::uint64_t, const unsigned char* p, std::size_t available) {
        decoded += frame_block_size(p, available);
        return decoded <= most_frames;
    });
    return measured(std::max(info.most_total, decoded), info.most_channels, info.rate);
}

} // namespace sample_formats
