// sample_length.cpp: choosing the measurer, and the two plain PCM formats.
#include "sample_length.h"
#include "sample_length_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sample_formats {

bool byte_cursor::byte(unsigned char& out) { return bytes(&out, 1); }

bool byte_cursor::bytes(unsigned char* out, std::size_t n) {
    constexpr std::size_t block_size = 1 << 16;
    while (n > 0) {
        if (next < block_at || next >= block_at + block.size()) {
            block.resize(block_size);
            block.resize(source.read(next, block.data(), block_size));
            block_at = next;
            if (block.empty())
                return false;
        }
        const std::size_t from = static_cast<std::size_t>(next - block_at);
        const std::size_t take = std::min(n, block.size() - from);
        std::memcpy(out, block.data() + from, take);
        out += take;
        n -= take;
        next += take;
    }
    return true;
}

sample_length measured(std::uint64_t frames, unsigned int channels, unsigned int rate) {
    sample_length s;
    s.frames = frames;
    s.channels = channels;
    s.rate = rate;
    s.result = channels > 0 && frames > max_sample_values / channels ? sample_length::verdict::too_long
                                                                     : sample_length::verdict::fits;
    return s;
}

// As Allegro's WAV reader walks it: every fmt chunk before the data chunk is
// read (the last one counts), anything else is skipped by its length, and
// without a fmt chunk the data is 8-bit mono at 22050 Hz.
sample_length measure_wav(byte_source& file) {
    byte_cursor in(file);
    unsigned char riff[12];
    if (!in.bytes(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return with_verdict(sample_length::verdict::unreadable);
    unsigned int channels = 1, rate = 22050, bits = 8;
    unsigned char chunk[8];
    for (;;) {
        if (!in.bytes(chunk, sizeof chunk))
            return with_verdict(sample_length::verdict::unreadable);
        if (std::memcmp(chunk, "data", 4) == 0)
            break;
        const auto length = static_cast<std::int32_t>(le32(chunk + 4));
        // Allegro would seek back by a negative length, into what it has read,
        // and may go round for ever.
        if (length < 0)
            return with_verdict(sample_length::verdict::unreadable);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (length < 16 || !in.bytes(fmt, sizeof fmt))
                return with_verdict(sample_length::verdict::unreadable);
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            bits = le16(fmt + 14);
            if (le16(fmt) != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16))
                return with_verdict(sample_length::verdict::unreadable);
            in.skip(static_cast<std::uint64_t>(length) - 16);
        } else {
            in.skip(static_cast<std::uint64_t>(length));
        }
    }
    const std::uint64_t data_at = in.offset();
    const std::uint64_t held = file.size() - data_at;
    std::uint64_t claimed = le32(chunk + 4);
    const bool claims_more = claimed > held;
    if (claims_more)
        claimed = held;
    const unsigned int frame_bytes = channels * bits / 8;
    sample_length s = measured((claimed + frame_bytes - 1) / frame_bytes, channels, rate);
    s.wav_claims_more = claims_more;
    s.wav_claim_at = data_at - 4;
    s.wav_held = held;
    s.wav_bits = bits;
    return s;
}

// Allegro's VOC reader, block by block. It reads only 8-bit mono right: with
// an extended block (8) it counts bytes as frames of two channels and may
// divide by zero for the rate, and with a 16-bit block (9) it ignores the
// block's length and reads its sound data as further blocks. Its buffer grows
// by what each continuation block (2) declares, and blocks of unknown type
// read the last length again, past the end of that buffer.
sample_length measure_voc(byte_source& file) {
    byte_cursor in(file);
    unsigned char header[26];
    if (!in.bytes(header, sizeof header) || std::memcmp(header, "Creative Voice File\x1A\x1A\x00", 22) != 0)
        return with_verdict(sample_length::verdict::unreadable);
    const std::uint32_t version = le16(header + 22);
    if ((version != 0x10A && version != 0x114) || le16(header + 24) != ((~version + 0x1234) & 0xFFFF))
        return with_verdict(sample_length::verdict::unreadable);
    unsigned char block[6];
    if (!in.bytes(block, 4))
        return with_verdict(sample_length::verdict::unreadable);
    if (block[0] == 8 || block[0] == 9)
        return with_verdict(sample_length::verdict::misread);
    if (block[0] != 1 || !in.bytes(block + 4, 2))
        return with_verdict(sample_length::verdict::unreadable);
    const std::uint32_t first = le24(block + 1);
    if (first < 2)
        return with_verdict(sample_length::verdict::unreadable); // a buffer of nearly 4 GB, refused by malloc
    const unsigned int rate = 1000000 / (256 - block[4]);
    std::uint64_t allocated = first - 2, to_read = allocated, read = 0;
    for (;;) {
        const std::uint64_t left = file.size() - std::min(file.size(), in.offset());
        if (to_read > left)
            return with_verdict(sample_length::verdict::unreadable); // a short read: Allegro gives up
        in.skip(to_read);
        read += to_read;
        unsigned char type;
        if (!in.byte(type))
            return with_verdict(sample_length::verdict::unreadable);
        if (type == 0 || type == 1 || type == 8 || type == 9)
            break;
        if (type >= 2 && type <= 7) {
            unsigned char length[3];
            if (!in.bytes(length, 3))
                return with_verdict(sample_length::verdict::unreadable);
            const std::uint32_t n = le24(length);
            if (type == 2) {
                allocated += n;
                to_read = n;
            } else {
                to_read = 0;
                if (n > file.size() - std::min(file.size(), in.offset()))
                    break; // skipped past the end: Allegro stops there
                in.skip(n);
            }
        }
    }
    if (read > allocated)
        return with_verdict(sample_length::verdict::misread);
    return measured(allocated, 1, rate);
}

} // namespace sample_formats

sample_length measure_sample(const std::string& format, byte_source& file) {
    using namespace sample_formats;
    std::string name = format;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == ".wav")
        return measure_wav(file);
    if (name == ".voc")
        return measure_voc(file);
    if (name == ".flac")
        return measure_flac(file);
    if (name == ".ogg" || name == ".opus")
        return measure_ogg(file, name == ".opus");
    return with_verdict(sample_length::verdict::unreadable);
}
