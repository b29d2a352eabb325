// sample_file.cpp: the checks before a sample is loaded. The file is read
// into memory once (file_reads.h): its length is measured in those bytes, by
// the reader Allegro itself picks for them, and the same bytes are what that
// reader, or FFmpeg after it, decodes; a file rewritten meanwhile changes
// nothing. Only what Allegro has no reader for, or what its reader refuses,
// goes on to FFmpeg: a file refused for its length would be refused there
// too, after decoding up to the cap.
#include "sample_file.h"

#include "../misc/log.h"
#include "../platform/file_reads.h"
#include "sample_ffmpeg.h"
#include "sample_length.h"

#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
struct file_deleter {
    void operator()(ALLEGRO_FILE* f) const { al_fclose(f); }
};
using file_ptr = std::unique_ptr<ALLEGRO_FILE, file_deleter>;

class memory_source : public byte_source {
  public:
    explicit memory_source(const file_bytes& bytes) : bytes(bytes) {}
    std::uint64_t size() const override { return bytes.size; }
    std::size_t read(std::uint64_t offset, unsigned char* out, std::size_t n) override {
        if (offset >= bytes.size)
            return 0;
        const std::size_t from = static_cast<std::size_t>(offset);
        n = std::min(n, bytes.size - from);
        std::memcpy(out, bytes.data.get() + from, n);
        return n;
    }

  private:
    const file_bytes& bytes;
};

// What al_load_sample would choose: the reader whose check the contents
// pass, else the one named by the text from the name's last dot on.
std::string reader_for(ALLEGRO_FILE* f, const std::string& file) {
    if (const char* known = al_identify_sample_f(f))
        return known;
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

void put_le(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k)
        out[at + k] = static_cast<unsigned char>(value >> (8 * k));
}

// A WAV whose data chunk claims more than the file holds: Allegro would
// allocate the claim and play silence after the real data. It is given the
// same sound with the claim cut to what is there.
ALLEGRO_SAMPLE* load_held_wav(byte_source& source, const sample_length& wav) {
    constexpr std::size_t header = 44;
    const unsigned int frame_bytes = wav.channels * wav.wav_bits / 8;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(header + static_cast<std::size_t>(wav.wav_held));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memcpy(bytes.data(), "RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20);
    put_le(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8), 4);
    put_le(bytes, 20, 1, 2); // PCM
    put_le(bytes, 22, wav.channels, 2);
    put_le(bytes, 24, wav.rate, 4);
    put_le(bytes, 28, wav.rate * frame_bytes, 4);
    put_le(bytes, 32, frame_bytes, 2);
    put_le(bytes, 34, wav.wav_bits, 2);
    std::memcpy(bytes.data() + 36, "data", 4);
    put_le(bytes, 40, static_cast<std::uint32_t>(wav.wav_held), 4);
    const std::size_t held = static_cast<std::size_t>(wav.wav_held);
    if (source.read(wav.wav_claim_at + 4, bytes.data() + header, held) != held)
        return nullptr;
    file_ptr f(al_open_memfile(bytes.data(), static_cast<std::int64_t>(bytes.size()), "r"));
    return f ? al_load_sample_f(f.get(), ".wav") : nullptr;
}

std::string longest_text(const sample_length& s) {
    const std::uint64_t frames = max_sample_values / s.channels;
    if (s.rate == 0)
        return std::to_string(frames) + " sample frames";
    const std::uint64_t seconds = frames / s.rate;
    return seconds >= 120 ? std::to_string(seconds / 60) + " minutes" : std::to_string(seconds) + " seconds";
}

// One line for a file Allegro's reader would have taken; none for one it
// refuses anyway, which FFmpeg may read.
bool refused_for_length(const std::string& file, const sample_length& s) {
    const std::string name = "Sound file " + log_quoted(file);
    switch (s.result) {
    case sample_length::verdict::fits:
    case sample_length::verdict::unreadable:
        return false;
    case sample_length::verdict::too_long:
        log(name + " is longer than " + longest_text(s) + ".\n");
        return true;
    case sample_length::verdict::length_unknown:
        log(name + " does not tell how long it is.\n");
        return true;
    case sample_length::verdict::misread:
        log(name + " is a VOC file of a kind Allegro reads wrongly.\n");
        return true;
    }
    return true;
}

ALLEGRO_SAMPLE* load_with_allegro(ALLEGRO_FILE* f, const std::string& reader, memory_source& source,
                                  const sample_length& length) {
    if (length.result != sample_length::verdict::fits)
        return nullptr;
    if (length.wav_claims_more)
        return load_held_wav(source, length);
    if (!al_fseek(f, 0, ALLEGRO_SEEK_SET))
        return nullptr;
    return al_load_sample_f(f, reader.c_str());
}
} // namespace

ALLEGRO_SAMPLE* load_sample_file(const std::string& file, std::string& why) {
    file_bytes bytes;
    why = file_read_text(read_regular_file(file, max_sound_file_bytes, bytes));
    if (!why.empty())
        return nullptr;
    if (bytes.size > 0) { // Allegro reads no sound from nothing
        file_ptr f(al_open_memfile(bytes.data.get(), static_cast<std::int64_t>(bytes.size), "r"));
        if (!f) {
            why = "out of memory";
            return nullptr;
        }
        const std::string reader = reader_for(f.get(), file);
        memory_source source(bytes);
        const sample_length length = measure_sample(reader, source);
        if (refused_for_length(file, length)) {
            why.clear();
            return nullptr;
        }
        if (ALLEGRO_SAMPLE* sample = load_with_allegro(f.get(), reader, source, length))
            return sample;
    }
    return load_sample_with_ffmpeg(file, bytes.data.get(), bytes.size, why);
}
