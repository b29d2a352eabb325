// sample_file.cpp: the checks before a sample is loaded.
#include "sample_file.h"

#include "../file_checks.h"

#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

namespace {
struct file_deleter {
    void operator()(ALLEGRO_FILE* f) const { al_fclose(f); }
};

bool has_wav_extension(const std::string& file) {
    auto dot = file.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = file.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav";
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Where the data chunk's size field sits, found the way Allegro's WAV reader
// walks the chunks; 0 when the file is not a RIFF WAVE or has no data chunk.
std::size_t data_size_offset(const std::vector<unsigned char>& wav) {
    if (wav.size() < 12 || !std::equal(wav.begin(), wav.begin() + 4, "RIFF") ||
        !std::equal(wav.begin() + 8, wav.begin() + 12, "WAVE"))
        return 0;
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        if (std::equal(wav.begin() + at, wav.begin() + at + 4, "data"))
            return at + 4;
        // fmt and other chunks alike: Allegro skips whatever the fmt chunk
        // holds beyond its first 16 bytes.
        std::uint64_t length = le32(&wav[at + 4]);
        at += 8 + length;
    }
    return 0;
}

ALLEGRO_SAMPLE* load_from_memory(std::vector<unsigned char>& bytes) {
    std::unique_ptr<ALLEGRO_FILE, file_deleter> f(
        al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size()), "r"));
    if (!f)
        return nullptr;
    return al_load_sample_f(f.get(), ".wav");
}
} // namespace

ALLEGRO_SAMPLE* load_sample_file(const std::string& file) {
    if (!is_regular_file(file))
        return nullptr;
    if (!has_wav_extension(file))
        return al_load_sample(file.c_str());
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        if (!in || size < 0)
            return nullptr;
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
            return nullptr;
    }
    std::size_t size_at = data_size_offset(bytes);
    if (size_at == 0 || size_at + 4 > bytes.size())
        return al_load_sample(file.c_str()); // Allegro's own verdict on it
    std::uint64_t held = bytes.size() - (size_at + 4);
    if (le32(&bytes[size_at]) <= held)
        return load_from_memory(bytes);
    // The header claims more than the file holds: claim what it holds.
    auto real = static_cast<std::uint32_t>(held);
    for (int k = 0; k < 4; ++k)
        bytes[size_at + k] = static_cast<unsigned char>(real >> (8 * k));
    return load_from_memory(bytes);
}
