// hrtf_set_files.cpp: OpenAL Soft's data set names matched to the files it
// would load them from, and what each file's header says.
#include "hrtf_set_files.h"

#include "../platform/hrtf_data_files.h"

#include <AL/alext.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <utility>

namespace {
// "MinPHR0" and a format digit, then the sample rate as 32 bits, low byte
// first. OpenAL refuses a set made for another rate than the device's.
bool header_fits(const std::string& path, ALCint rate) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[12] = {};
    if (rate <= 0 || !in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    if (!std::equal(header, header + 7, "MinPHR0") || header[7] < '0' || header[7] > '9')
        return false;
    std::uint32_t file_rate = std::uint32_t(header[8]) | std::uint32_t(header[9]) << 8 |
                              std::uint32_t(header[10]) << 16 | std::uint32_t(header[11]) << 24;
    return file_rate == std::uint32_t(rate);
}
} // namespace

hrtf_set_files::hrtf_set_files(ALCdevice* device) {
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))
        return;
    auto get_name = reinterpret_cast<LPALCGETSTRINGISOFT>(alcGetProcAddress(device, "alcGetStringiSOFT"));
    ALCint count = 0;
    alcGetIntegerv(device, ALC_NUM_HRTF_SPECIFIERS_SOFT, 1, &count); // lists the sets afresh
    if (!get_name || count <= 0)
        return;
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);

    // OpenAL names a file by its stem, numbering a name found again " #2", " #3", ...
    std::vector<std::pair<std::string, hrtf_data_file>> named;
    auto taken = [&named](const std::string& name) {
        return std::any_of(named.begin(), named.end(), [&name](const auto& n) { return n.first == name; });
    };
    for (hrtf_data_file& file : hrtf_data_files()) {
        std::string name = file.stem;
        for (int n = 2; taken(name); ++n)
            name = file.stem + " #" + std::to_string(n);
        named.emplace_back(name, std::move(file));
    }

    sets.resize(std::size_t(count));
    for (ALCint i = 0; i < count; ++i) {
        set& s = sets[std::size_t(i)];
        const ALCchar* name = get_name(device, ALC_HRTF_SPECIFIER_SOFT, i);
        s.name = name ? name : "";
        auto found = std::find_if(named.begin(), named.end(), [&s](const auto& n) { return n.first == s.name; });
        if (found == named.end())
            continue; // built in, or from a folder not looked at: never known to load
        s.path = found->second.path;
        s.regular = found->second.regular;
    }
    if (any_not_regular()) // only then is a set's header read
        for (set& s : sets)
            s.loads = !s.path.empty() && s.regular && header_fits(s.path, rate);
}

bool hrtf_set_files::any_not_regular() const {
    return std::any_of(sets.begin(), sets.end(), [](const set& s) { return !s.regular; });
}

ALCint hrtf_set_files::first_loading() const {
    auto found = std::find_if(sets.begin(), sets.end(), [](const set& s) { return s.loads; });
    return found == sets.end() ? -1 : ALCint(found - sets.begin());
}
