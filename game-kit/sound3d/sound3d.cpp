// sound3d.cpp: the shared device, context and buffer cache; loading; the
// per-source and listener operations.
#include "sound3d.h"

#include "../audio/allegro_audio_handles.h"
#include "../audio/audio_output.h"
#include "../misc/file_checks.h"
#include "../misc/load_failures.h"
#include "avformat_bounded.h"
#include "hrtf_set_files.h"

#include <AL/alext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

namespace {
// Plays decoded audio files through OpenAL sources placed in 3D space. The sounds share one
// device, one context and a cache of buffers by file name; each sound owns its source. The
// constructor opens the device and context if they are not there yet and makes the source; load
// then decodes a file or reuses its buffer and attaches it. Until a load succeeds, the other
// source operations return false. When the last sound that has a source is destroyed, everything
// shared is closed. The listener calls act on the shared context.
constexpr ALsizei output_rate = 44100;
// alBufferData takes the byte count as an ALsizei.
constexpr std::size_t max_buffer_bytes = INT_MAX;

bool finite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// The loopback device's mix is rendered by the output's own thread, into a
// mixer the top mixer pulls beside the effects (the listener's gain already
// carries the effects level), exactly as many frames as each pull asks: no
// queue of its own and no thread of ours.
struct loopback_output {
    std::mutex lock;
    ALCdevice* device = nullptr; // under lock
    bool rendering = false;      // under lock: a current context to render
    LPALCRENDERSAMPLESSOFT render = nullptr;
    mixer_ptr mixer;
    bool holds_output = false;
    std::vector<ALuint> sources; // every live source, asked by the rest
};

// Never destroyed: a device still open at the process's exit keeps it.
loopback_output& output() {
    static loopback_output* o = new loopback_output();
    return *o;
}

// Allegro's audio thread, for every buffer the output pulls; the mixer has
// nothing attached, so the buffer is rendered over.
void render_into(void* buffer, unsigned int frames, void* data) {
    auto* o = static_cast<loopback_output*>(data);
    std::lock_guard<std::mutex> hold(o->lock);
    if (o->rendering && frames > 0)
        o->render(o->device, buffer, static_cast<ALCsizei>(frames));
}

// Main thread, with the device's context current.
bool any_playing(const void* data) {
    const auto* o = static_cast<const loopback_output*>(data);
    return std::any_of(o->sources.begin(), o->sources.end(), [](ALuint id) {
        ALint state = 0;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    });
}

// Detached, the mixer is no longer pulled: nothing renders after this.
void close_loopback() {
    loopback_output& o = output();
    {
        std::lock_guard<std::mutex> hold(o.lock);
        o.rendering = false;
        o.device = nullptr;
    }
    audio_output::remove_source(&o);
    audio_output::detach(o.mixer.get());
    o.mixer.reset();
    if (o.holds_output) {
        o.holds_output = false;
        audio_output::release();
    }
}

// Null when the engine's output or the extension is missing: the caller then
// opens a device of its own.
ALCdevice* open_loopback() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !supported || !render)
        return nullptr;
    loopback_output& o = output();
    o.holds_output = true;
    if (audio_output::acquire() != audio_output::state::ready) {
        close_loopback();
        return nullptr;
    }
    device_ptr d(open(nullptr));
    if (!d || !supported(d.get(), output_rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        close_loopback();
        return nullptr;
    }
    o.mixer.reset(al_create_mixer(audio_output::frequency, ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_2));
    if (!o.mixer || !al_set_mixer_postprocess_callback(o.mixer.get(), render_into, &o) ||
        !audio_output::attach_beside_effects(o.mixer.get())) {
        close_loopback();
        return nullptr;
    }
    o.render = render;
    {
        std::lock_guard<std::mutex> hold(o.lock);
        o.device = d.get();
    }
    audio_output::add_source(any_playing, &o);
    return d.release();
}

// The context is current: the output's thread may render from now on.
void start_rendering() {
    loopback_output& o = output();
    std::lock_guard<std::mutex> hold(o.lock);
    o.rendering = o.device != nullptr;
}
} // namespace

namespace loopback {
bool in_use() {
    loopback_output& o = output();
    std::lock_guard<std::mutex> hold(o.lock);
    return o.device != nullptr;
}

void write_format(ALCint* out) {
    const ALCint format[format_attributes] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                              ALC_FLOAT_SOFT,           ALC_FREQUENCY,   output_rate};
    std::copy(format, format + format_attributes, out);
}

std::mutex& render_lock() { return output().lock; }
} // namespace loopback

// Counts only objects that got a source; the constructor and destructor keep it in step.
int sound3d::sounds = 0;
device_ptr sound3d::device;
context_ptr sound3d::context;
// Keyed by the path exactly as given, so two spellings of one file make two buffers. A cached file
// is not read again, even if it changes on disk.
std::map<std::string, buffer_ptr> sound3d::buffers;
float sound3d::listener_gain = 1.0f;

void sound3d::log(std::string message) { std::cout << message << std::flush; }

// A context that was made but could not become current stays: later objects
// then go on to their source.
bool sound3d::open_device() {
    if (!device) {
        alcGetError(nullptr);
        device.reset(open_loopback());
        if (!device) {
            alcGetError(nullptr);
            device.reset(alcOpenDevice(nullptr));
        }
        if (!device || alcGetError(device.get()) != ALC_NO_ERROR) {
            log("error making device!\n");
            return false;
        }
    }
    if (!context) {
        // A device that starts with HRTF on (headphones, or the player's
        // OpenAL settings) loads its default set with the context: with a pipe
        // or the like among the sets, a set known to load is named instead.
        ALCint attributes[3 + loopback::format_attributes] = {};
        int n = 0;
        const hrtf_set_files sets(device.get());
        if (sets.any_not_regular()) {
            const ALCint first = sets.first_loading();
            attributes[n++] = first >= 0 ? ALC_HRTF_ID_SOFT : ALC_HRTF_SOFT;
            attributes[n++] = first >= 0 ? first : ALC_FALSE;
        }
        if (loopback::in_use()) {
            loopback::write_format(attributes + n);
            n += loopback::format_attributes;
        }
        alcGetError(device.get());
        context.reset(alcCreateContext(device.get(), n > 0 ? attributes : nullptr));
        if (!context || alcGetError(device.get()) != ALC_NO_ERROR) {
            log("error creating context!\n");
            return false;
        }
        alcGetError(device.get());
        if (!alcMakeContextCurrent(context.get()) || alcGetError(device.get()) != ALC_NO_ERROR) {
            log("error making context current!\n");
            return false;
        }
        alListenerf(AL_GAIN, listener_gain);
        start_rendering();
    }
    return true;
}

// Rendering stops first; buffers go before the context that holds them, in
// key order.
void sound3d::let_go() {
    if (--sounds > 0)
        return;
    if (loopback::in_use())
        close_loopback();
    while (!buffers.empty())
        buffers.erase(buffers.begin());
    context.reset();
    device.reset();
}

sound3d::sound3d() : active(false) {
    if (!open_device())
        return;
    alGetError();
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) {
        log("error generating source!\n");
        return;
    }
    source.reset(al_name(id));
    output().sources.push_back(id);
    ++sounds;
}

sound3d::~sound3d() {
    if (!source)
        return;
    alSourceStop(source.get().id);
    auto& sources = output().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), source.get().id), sources.end());
    source.reset();
    let_go();
}

sound3d::device_hold::device_hold() : held(open_device()) {
    if (held)
        ++sounds;
}

sound3d::device_hold::~device_hold() {
    if (held)
        let_go();
}

bool sound3d::attach(ALuint buffer) {
    // OpenAL keeps an error until it is read. Reading it here drops an old one, so the check below
    // sees only this call; the other methods do the same.
    alGetError();
    alSourcei(source.get().id, AL_BUFFER, static_cast<ALint>(buffer));
    return alGetError() == AL_NO_ERROR;
}

bool sound3d::load(std::string file) {
    auto cached = buffers.find(file);
    if (cached != buffers.end()) {
        if (!attach(cached->second.get().id)) {
            log("error 2!\n");
            return false;
        }
        active = true;
        return true;
    }
    const std::string problem = regular_file_problem(file);
    if (!problem.empty()) {
        log("Error!\n");
        log_sound_load_failure(file, problem);
        return false;
    }
    // decode_audio_file's decode, which also tells why it failed.
    decoded_audio decoded = decode_audio(file.c_str(), decode_request{});
    if (decoded.failed != decoded_audio::failure::none) {
        log("Error!\n");
        log_sound_load_failure(file, decode_failure_text(decoded.failed));
        return false;
    }
    const int frames = decoded.frames;
    const int channels = decoded.channels;
    if (frames < 0 || channels < 1 || (!decoded.samples && frames > 0)) {
        log("Error!\n");
        log_sound_load_failure(file, "no sound in it");
        return false;
    }
    const std::size_t frame_bytes = static_cast<std::size_t>(channels) * sizeof(double);
    if (static_cast<std::size_t>(frames) > max_buffer_bytes / frame_bytes) {
        log("Error loading buffer!\n");
        log_sound_load_failure(file, "too long to hold");
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(frames) * frame_bytes;
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) {
        log("Error generating buffers!\n");
        return false;
    }
    buffer_ptr buffer{al_name(id)};
    const ALenum format = channels > 1 ? AL_FORMAT_STEREO_DOUBLE_EXT : AL_FORMAT_MONO_DOUBLE_EXT;
    alBufferData(id, format, decoded.samples.get(), static_cast<ALsizei>(bytes), output_rate);
    if (alGetError() != AL_NO_ERROR) {
        log("Error loading buffer!\n");
        return false;
    }
    decoded.samples.reset(); // OpenAL holds its own copy
    buffers.emplace(file, std::move(buffer));
    if (!attach(id)) {
        log("Error attaching buffer to source!\n");
        return false;
    }
    active = true;
    return true;
}

bool sound3d::play() {
    if (!active) {
        log("not active!\n");
        return false;
    }
    alGetError();
    alSourcePlay(source.get().id);
    if (alGetError() != AL_NO_ERROR) {
        log("error!\n");
        return false;
    }
    if (loopback::in_use())
        audio_output::wake();
    return true;
}

bool sound3d::stop() {
    if (!active)
        return false;
    alGetError();
    alSourceStop(source.get().id);
    return alGetError() == AL_NO_ERROR;
}

bool sound3d::pause() {
    if (!active)
        return false;
    alGetError();
    alSourcePause(source.get().id);
    return alGetError() == AL_NO_ERROR;
}

ALint sound3d::state() const {
    // If the query fails this stays 0, which is neither AL_PLAYING nor AL_PAUSED, so both getters
    // answer false.
    ALint value = 0;
    alGetSourcei(source.get().id, AL_SOURCE_STATE, &value);
    return value;
}

bool sound3d::get_playing() const { return active && state() == AL_PLAYING; }
bool sound3d::get_paused() const { return active && state() == AL_PAUSED; }
bool sound3d::is_active() const { return active; }

bool sound3d::set_vector(ALenum param, float x, float y, float z) {
    // NaN and infinity are turned away here, before they reach OpenAL.
    if (!active || !finite(x, y, z))
        return false;
    alGetError();
    alSource3f(source.get().id, param, x, y, z);
    return alGetError() == AL_NO_ERROR;
}

// The outputs are written only when the query succeeds.
bool sound3d::get_vector(ALenum param, float* x, float* y, float* z) const {
    if (!active || !x || !y || !z)
        return false;
    float read_x = 0, read_y = 0, read_z = 0;
    alGetError();
    alGetSource3f(source.get().id, param, &read_x, &read_y, &read_z);
    if (alGetError() != AL_NO_ERROR)
        return false;
    *x = read_x;
    *y = read_y;
    *z = read_z;
    return true;
}

bool sound3d::set_coords(float x, float y, float z) {
    if (!active) {
        log("not active for coords!\n");
        return false;
    }
    return set_vector(AL_POSITION, x, y, z);
}
bool sound3d::get_coords(float* x, float* y, float* z) const { return get_vector(AL_POSITION, x, y, z); }
bool sound3d::set_velocity(float x, float y, float z) { return set_vector(AL_VELOCITY, x, y, z); }
bool sound3d::get_velocity(float* x, float* y, float* z) const { return get_vector(AL_VELOCITY, x, y, z); }
bool sound3d::set_direction(float x, float y, float z) { return set_vector(AL_DIRECTION, x, y, z); }
bool sound3d::get_direction(float* x, float* y, float* z) const { return get_vector(AL_DIRECTION, x, y, z); }

bool sound3d::set_loops(bool looping) {
    if (!active)
        return false;
    alGetError();
    alSourcei(source.get().id, AL_LOOPING, looping ? 1 : 0);
    return alGetError() == AL_NO_ERROR;
}

bool sound3d::get_loops() const {
    if (!active)
        return false;
    ALint value = 0;
    alGetSourcei(source.get().id, AL_LOOPING, &value);
    return value == 1;
}

void sound3d::set_loops_noreturn(bool looping) { set_loops(looping); }

void sound3d::set_listener_gain(float linear) {
    // Stored even without a context, so open_device can apply it later; it also outlives the
    // context.
    listener_gain = linear;
    if (context)
        alListenerf(AL_GAIN, linear);
}

// Without our own context the call would reach whatever context is current.
bool sound3d::set_listener_coords(float x, float y, float z) {
    if (!context || !finite(x, y, z))
        return false;
    alGetError();
    alListener3f(AL_POSITION, x, y, z);
    return alGetError() == AL_NO_ERROR;
}

bool sound3d::set_listener_ori(float x, float y, float z, float up_x, float up_y, float up_z) {
    if (!context || !finite(x, y, z) || !finite(up_x, up_y, up_z))
        return false;
    // OpenAL reads the orientation as six floats: the facing direction, then the up direction.
    const float values[6] = {x, y, z, up_x, up_y, up_z};
    alGetError();
    alListenerfv(AL_ORIENTATION, values);
    return alGetError() == AL_NO_ERROR;
}
