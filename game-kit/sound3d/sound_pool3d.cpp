// sound_pool3d.cpp: the slots of the 3D sound pool.
#include "sound_pool3d.h"

#include <stdexcept>

namespace {
// Every slot is scanned on each play; a script passing a huge count would
// otherwise also allocate for all of them at once.
constexpr int max_sounds = 100000;

int checked_sound_count(int n) {
    if (n > max_sounds)
        throw std::length_error("a 3D sound pool holds at most 100000 sounds");
    return n > 0 ? n : 0;
}

float f(int v) { return static_cast<float>(v); }
} // namespace

sound_pool3d::sound_pool3d(int number_of_items) : number_of_sounds(checked_sound_count(number_of_items)) {
    sounds.resize(static_cast<std::size_t>(number_of_sounds));
}

// The slots go before the hold, which then closes the device if no other
// sound3d lives.
sound_pool3d::~sound_pool3d() = default;

sound3d* sound_pool3d::occupied(int handle) {
    if (handle < 0 || handle >= number_of_sounds)
        return nullptr;
    return sounds[static_cast<std::size_t>(handle)].get();
}

int sound_pool3d::play_sound(std::string path, int x, int y, int z) {
    for (int slot = 0; slot < number_of_sounds; ++slot) {
        auto& s = sounds[static_cast<std::size_t>(slot)];
        if (s)
            continue;
        s = std::make_unique<sound3d>();
        if (!s->load(path)) {
            s.reset();
            return -1;
        }
        s->set_coords(f(x), f(y), f(z));
        s->play();
        return slot;
    }
    return -1;
}

bool sound_pool3d::stop_sound(int handle) {
    sound3d* s = occupied(handle);
    if (!s)
        return false;
    s->stop();
    sounds[static_cast<std::size_t>(handle)].reset();
    return true;
}

bool sound_pool3d::set_sound_position(int handle, int x, int y, int z) {
    sound3d* s = occupied(handle);
    if (!s)
        return false;
    s->set_coords(f(x), f(y), f(z));
    return true;
}

void sound_pool3d::stop_all() {
    for (auto& s : sounds) {
        if (s) {
            s->stop();
            s.reset();
        }
    }
}

bool sound_pool3d::set_listener_position(int x, int y, int z) { return sound3d::set_listener_coords(f(x), f(y), f(z)); }

bool sound_pool3d::set_listener_ori(int x, int y, int z, int w, int a, int b) {
    return sound3d::set_listener_ori(f(x), f(y), f(z), f(w), f(a), f(b));
}

bool sound_pool3d::set_hrtf(bool on, std::string name) { return sound3d::set_hrtf(on, std::move(name)); }
