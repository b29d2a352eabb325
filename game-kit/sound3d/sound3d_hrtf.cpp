// sound3d_hrtf.cpp: switching the device's HRTF on or off and choosing its
// data set, by index or by name.
#include "sound3d.h"

#include "../misc/log.h"
#include "hrtf_set_files.h"

#include <AL/alext.h>

namespace {
// The data sets the device offers; 0 without a device or the extension.
ALCint hrtf_count(ALCdevice* d) {
    if (!d || !alcIsExtensionPresent(d, "ALC_SOFT_HRTF"))
        return 0;
    ALCint count = 0;
    alcGetIntegerv(d, ALC_NUM_HRTF_SPECIFIERS_SOFT, 1, &count);
    return count > 0 ? count : 0;
}

std::string hrtf_name(ALCdevice* d, LPALCGETSTRINGISOFT get_name, ALCint index) {
    const ALCchar* name = get_name ? get_name(d, ALC_HRTF_SPECIFIER_SOFT, index) : nullptr;
    return name ? name : "";
}

// A reset reports no error when the data set it was given cannot be used: it
// then renders with another set, or with none (status "unsupported format").
bool hrtf_in_use(ALCdevice* d, ALCint index) {
    ALCint status = ALC_HRTF_DISABLED_SOFT;
    alcGetIntegerv(d, ALC_HRTF_STATUS_SOFT, 1, &status);
    if (status != ALC_HRTF_ENABLED_SOFT && status != ALC_HRTF_REQUIRED_SOFT &&
        status != ALC_HRTF_HEADPHONES_DETECTED_SOFT)
        return false;
    if (index < 0)
        return true;
    auto get_name = reinterpret_cast<LPALCGETSTRINGISOFT>(alcGetProcAddress(d, "alcGetStringiSOFT"));
    const ALCchar* current = alcGetString(d, ALC_HRTF_SPECIFIER_SOFT);
    return current && hrtf_name(d, get_name, index) == current;
}

// The index of the set the device renders with; -1 when none is known.
ALCint current_index(ALCdevice* d, ALCint count) {
    auto get_name = reinterpret_cast<LPALCGETSTRINGISOFT>(alcGetProcAddress(d, "alcGetStringiSOFT"));
    const ALCchar* current = alcGetString(d, ALC_HRTF_SPECIFIER_SOFT);
    for (ALCint i = 0; current && i < count; ++i)
        if (hrtf_name(d, get_name, i) == current)
            return i;
    return -1;
}

// A loopback device is given its format with every reset.
bool reset_hrtf(ALCdevice* d, bool hrtf, ALCint table) {
    ALCint attributes[5 + loopback::format_attributes] = {ALC_HRTF_SOFT, hrtf ? ALC_TRUE : ALC_FALSE};
    int n = 2;
    if (table >= 0) {
        attributes[n++] = ALC_HRTF_ID_SOFT;
        attributes[n++] = table;
    }
    if (loopback::in_use())
        loopback::write_format(attributes + n);
    alcGetError(d);
    auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(d, "alcResetDeviceSOFT"));
    if (!reset)
        return false;
    // Not while the output's thread renders the device.
    std::lock_guard<std::mutex> hold(loopback::render_lock());
    return reset(d, attributes) && alcGetError(d) == ALC_NO_ERROR;
}

// With a pipe or the like among the sets, OpenAL is asked only for a set known
// to load, which stops it before it opens any other: the chosen set, or for
// the default (and for HRTF off, should the player's settings force it on)
// the first set that loads.
bool choose_safely(const hrtf_set_files& sets, bool hrtf, int& index) {
    if (index >= 0 && sets.not_regular(index)) {
        if (hrtf) {
            sound3d::log("HRTF data set file '" + log_quoted(sets.path(index)) + "' is not a regular file!\n");
            return false;
        }
        index = -1;
    }
    if (index >= 0 && !sets.loads(index)) {
        if (hrtf) {
            sound3d::log("Error enabling hrtf!\n");
            return false;
        }
        index = -1;
    }
    if (index < 0)
        index = sets.first_loading();
    if (hrtf && index < 0) {
        sound3d::log("Error enabling hrtf!\n");
        return false;
    }
    return true;
}
} // namespace

bool sound3d::set_hrtf(bool hrtf, int hrtf_table) {
    ALCdevice* d = device.get();
    if (!d || !alcIsExtensionPresent(d, "ALC_SOFT_HRTF")) {
        log("Error, hrtf not present!\n");
        return false;
    }
    // OpenAL Soft would take set 0 for an index it does not have.
    const hrtf_set_files sets(d);
    if (hrtf_table >= sets.count()) {
        log("Couldn't find table!\n");
        return false;
    }
    if (sets.any_not_regular() && !choose_safely(sets, hrtf, hrtf_table))
        return false;
    const bool was_on = loopback::in_use() && hrtf_in_use(d, -1);
    const ALCint was_table = was_on ? current_index(d, sets.count()) : -1;
    if (!reset_hrtf(d, hrtf, hrtf_table)) {
        log("Error resetting device!\n");
        return false;
    }
    if (hrtf && !hrtf_in_use(d, hrtf_table)) {
        // A loopback device renders with whichever set loads instead: the
        // rendering the player had is put back.
        if (loopback::in_use())
            reset_hrtf(d, was_on, was_table);
        log("Error enabling hrtf!\n");
        return false;
    }
    return true;
}

// Every name is written out as it is read, a line each; the last one
// containing the requested text is taken.
bool sound3d::set_hrtf(bool hrtf, std::string hrtf_table) {
    if (hrtf_table.empty())
        return set_hrtf(hrtf, -1);
    ALCdevice* d = device.get();
    auto get_name = reinterpret_cast<LPALCGETSTRINGISOFT>(alcGetProcAddress(d, "alcGetStringiSOFT"));
    const ALCint count = get_name ? hrtf_count(d) : 0;
    if (count == 0) {
        log("0 hrtf tables!\n");
        return false;
    }
    int found = -1;
    for (ALCint i = 0; i < count; ++i) {
        const std::string name = hrtf_name(d, get_name, i);
        log(name + "\n");
        if (name.find(hrtf_table) != std::string::npos)
            found = i;
    }
    if (found < 0) {
        log("Couldn't find table!\n");
        return false;
    }
    return set_hrtf(hrtf, found);
}
