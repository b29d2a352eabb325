// openal_handles.h: one owner for each OpenAL device, context, source and buffer.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstddef>
#include <memory>
#include <mutex>

// An OpenAL object name held by unique_ptr; 0 is OpenAL's "no object".
struct al_name {
    ALuint id = 0;
    al_name() = default;
    al_name(std::nullptr_t) {}
    explicit al_name(ALuint name) : id(name) {}
    explicit operator bool() const { return id != 0; }
    friend bool operator==(al_name a, al_name b) { return a.id == b.id; }
    friend bool operator!=(al_name a, al_name b) { return a.id != b.id; }
};

struct device_closer {
    void operator()(ALCdevice* d) const { alcCloseDevice(d); }
};
// OpenAL keeps using the current context; it is let go before it is destroyed.
struct context_destroyer {
    void operator()(ALCcontext* c) const {
        if (alcGetCurrentContext() == c)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(c);
    }
};
struct source_deleter {
    using pointer = al_name;
    void operator()(al_name n) const { alDeleteSources(1, &n.id); }
};
struct buffer_deleter {
    using pointer = al_name;
    void operator()(al_name n) const { alDeleteBuffers(1, &n.id); }
};

using device_ptr = std::unique_ptr<ALCdevice, device_closer>;

// The device renders into the engine's audio output (a loopback device) when
// that output is there; otherwise it is a device of its own at the sound
// server. A loopback device takes its format with every context made and
// every reset.
namespace loopback {
constexpr int format_attributes = 6;
bool in_use();
// Writes the format's attribute pairs at `out` (format_attributes entries).
void write_format(ALCint* out);
// Held while the device is reset: the output's thread renders under it.
std::mutex& render_lock();
} // namespace loopback
using context_ptr = std::unique_ptr<ALCcontext, context_destroyer>;
using source_ptr = std::unique_ptr<ALuint, source_deleter>;
using buffer_ptr = std::unique_ptr<ALuint, buffer_deleter>;
