// audio_output.cpp: the voices, the mixers and their levels, and the default
// voice's rest, each with one owner: this file.
#include "audio_output.h"

#include "../misc/allegro_system.h"
#include "../platform/output_latency.h"
#include "../platform/platform_constants.h"
#include "allegro_audio_handles.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {
const std::string default_name = "default";
const std::string music_name = "music";

// Each voice's queue at the sound server, and the frames its thread mixes at a
// time. Effects: a key's sound is heard within about the queue plus one
// buffer. Music: the voice wakes about twenty times a second, so a busy
// machine does not starve it; and no more than that: a voice is closed by
// playing out its whole queue (Allegro's PulseAudio voice drains), and the
// player who leaves waits for it.
constexpr int effects_queue_ms = 12;
constexpr int effects_frames = 384;
constexpr int music_queue_ms = 100;
constexpr int music_frames = 2048;
// The default voice rests only after this long with nothing playing: the
// last sound's end, still queued at the server, is heard, and a player moving
// through a menu keeps the open voice. Making it again costs the next sound
// about 25 ms.
constexpr double quiet_before_rest = 5.0;

ALLEGRO_MIXER* create_mixer() {
    return al_create_mixer(audio_output::frequency, ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_2);
}

// The player's levels, read by Allegro's mixing threads.
std::atomic<float> music_level{1.0f};
std::atomic<float> effects_level{1.0f};

// Scales a mixer's mixed buffer (float stereo) by its group's level.
// Allegro's own mixer gain would rebuild the channel matrix of every instance
// on the mixer, undoing the pan and gain written into them.
void scale_by_level(void* buffer, unsigned int frames, void* level) {
    const float g = static_cast<std::atomic<float>*>(level)->load(std::memory_order_relaxed);
    if (g == 1.0f)
        return;
    float* samples = static_cast<float*>(buffer);
    for (unsigned int i = 0; i < frames * 2; ++i)
        samples[i] *= g;
}

// The top of each group takes its level; other mixers feed "default". A
// "music" without a voice of its own feeds "default" too, and then takes both.
void give_level(const std::string& name, ALLEGRO_MIXER* m) {
    if (name == music_name)
        al_set_mixer_postprocess_callback(m, scale_by_level, &music_level);
    else if (name == default_name)
        al_set_mixer_postprocess_callback(m, scale_by_level, &effects_level);
}

// Allegro's PulseAudio voice reads [pulseaudio] buffer_size when it is made.
// A size the player configured stays, as does a queue set for the process.
// A float voice spares the mixer converting every sample; Allegro's OpenAL
// driver refuses one, and INT16 is then taken instead.
ALLEGRO_VOICE* output_voice(int queue_ms, int frames, ALLEGRO_AUDIO_DEPTH depth) {
    output_latency_hint hint(queue_ms);
    ALLEGRO_CONFIG* config = al_get_system_config();
    const bool set = config && !al_get_config_value(config, "pulseaudio", "buffer_size");
    if (set)
        al_set_config_value(config, "pulseaudio", "buffer_size", std::to_string(frames).c_str());
    ALLEGRO_VOICE* v = al_create_voice(audio_output::frequency, depth, ALLEGRO_CHANNEL_CONF_2);
    if (!v && depth != ALLEGRO_AUDIO_DEPTH_INT16)
        v = al_create_voice(audio_output::frequency, ALLEGRO_AUDIO_DEPTH_INT16, ALLEGRO_CHANNEL_CONF_2);
    if (set)
        al_remove_config_key(config, "pulseaudio", "buffer_size");
    return v;
}

struct source {
    audio_output::playing_check playing;
    const void* who;
};

struct shared {
    int users = 0;
    mixer_ptr top; // what the default voice pulls
    std::map<std::string, mixer_ptr> mixers;
    voice_ptr music_voice; // null until "music" is first used
    sample_cache cache;
    std::vector<source> sources;

    // The default voice is opened again by whichever thread starts to play.
    std::mutex voice_mutex;
    voice_ptr voice;         // null while resting, or when it could not be made
    bool resting = false;    // closed by the rest: the next play opens it
    double quiet_since = -1; // when the rest first found nothing playing; < 0: not yet
};

// Never destroyed: the built-in voice lets go of the output when its screen
// reader goes, which may be from a static's destructor at the process's exit.
shared& shared_state() {
    static shared* s = new shared();
    return *s;
}

// Under voice_mutex. The constructor's and a wake's voice is INT16, a load's
// float (output_voice).
audio_output::state open_voice(ALLEGRO_AUDIO_DEPTH depth) {
    shared& g = shared_state();
    g.voice.reset(output_voice(effects_queue_ms, effects_frames, depth));
    if (!g.voice)
        return audio_output::state::no_voice;
    g.resting = false;
    if (!g.top || !al_attach_mixer_to_voice(g.top.get(), g.voice.get()))
        return audio_output::state::not_attached;
    return audio_output::state::ready;
}

// al_uninstall_audio has destroyed every voice and mixer: the handles are
// let go without destroying them again.
void forget_if_uninstalled() {
    shared& g = shared_state();
    if (al_is_audio_installed())
        return;
    for (auto& entry : g.mixers)
        entry.second.release();
    g.mixers.clear();
    g.top.release();
    g.music_voice.release();
    g.cache.clear(); // its deleters see no audio and destroy nothing
    std::lock_guard<std::mutex> lock(g.voice_mutex);
    g.voice.release();
    g.resting = false;
    g.quiet_since = -1;
}

void release_all() {
    shared& g = shared_state();
    std::lock_guard<std::mutex> lock(g.voice_mutex);
    if (al_is_audio_installed()) {
        // Nothing pulls once the voices are gone; then no mixer is destroyed
        // while another still points to it.
        if (g.voice)
            al_detach_voice(g.voice.get());
        if (g.music_voice)
            al_detach_voice(g.music_voice.get());
        for (auto& entry : g.mixers)
            al_detach_mixer(entry.second.get());
    }
    g.cache.clear();
    g.mixers.clear();
    g.top.reset();
    g.voice.reset();
    g.music_voice.reset();
    g.resting = false;
    g.quiet_since = -1;
}
} // namespace

namespace audio_output {

state acquire() {
    shared& g = shared_state();
    ++g.users;
    return prepare();
}

void release() {
    shared& g = shared_state();
    if (g.users == 0 || --g.users > 0)
        return;
    forget_if_uninstalled();
    release_all();
}

state prepare() {
    shared& g = shared_state();
    forget_if_uninstalled();
    if (!al_is_audio_installed() && ensure_allegro_system())
        al_install_audio();
    if (!al_is_audio_installed())
        return state::no_audio;
    if (!g.top)
        g.top.reset(create_mixer());
    if (!g.top || !mixer(default_name))
        return state::no_mixer;
    std::lock_guard<std::mutex> lock(g.voice_mutex);
    if (g.voice || g.resting)
        return state::ready;
    return open_voice(ALLEGRO_AUDIO_DEPTH_INT16);
}

// "default" feeds the top; every other mixer feeds "default", so that what
// plays on it is heard; "music" gets a voice of its own when one can be made.
ALLEGRO_MIXER* mixer(const std::string& wanted) {
    shared& g = shared_state();
    const std::string& name = wanted.empty() ? default_name : wanted;
    if (!g.top || !al_is_audio_installed())
        return nullptr;
    auto found = g.mixers.find(name);
    if (found != g.mixers.end())
        return found->second.get();
    ALLEGRO_MIXER* m = create_mixer();
    if (!m)
        return nullptr;
    g.mixers[name].reset(m);
    give_level(name, m);
    if (name == default_name) {
        al_attach_mixer_to_mixer(m, g.top.get());
        return m;
    }
    bool output_open;
    {
        std::lock_guard<std::mutex> lock(g.voice_mutex);
        output_open = g.voice || g.resting;
    }
    if (name == music_name && output_open) {
        g.music_voice.reset(output_voice(music_queue_ms, music_frames, ALLEGRO_AUDIO_DEPTH_FLOAT32));
        if (g.music_voice && al_attach_mixer_to_voice(m, g.music_voice.get()))
            return m;
        g.music_voice.reset();
    }
    auto def = g.mixers.find(default_name);
    if (def != g.mixers.end())
        al_attach_mixer_to_mixer(m, def->second.get());
    return m;
}

bool has_own_voice(const std::string& name) { return shared_state().music_voice && name == music_name; }

state open_default_voice() {
    shared& g = shared_state();
    std::lock_guard<std::mutex> lock(g.voice_mutex);
    if (g.voice || g.resting)
        return state::ready;
    return open_voice(ALLEGRO_AUDIO_DEPTH_FLOAT32);
}

void set_music_level(float linear) { music_level.store(std::clamp(linear, 0.0f, 1.0f)); }
void set_effects_level(float linear) { effects_level.store(std::clamp(linear, 0.0f, 1.0f)); }

bool attach_beside_effects(ALLEGRO_MIXER* m) {
    shared& g = shared_state();
    return g.top && m && al_attach_mixer_to_mixer(m, g.top.get());
}

void detach(ALLEGRO_MIXER* m) {
    if (m && al_is_audio_installed())
        al_detach_mixer(m);
}

void add_source(playing_check playing, const void* who) { shared_state().sources.push_back(source{playing, who}); }

void remove_source(const void* who) {
    shared& g = shared_state();
    g.sources.erase(std::remove_if(g.sources.begin(), g.sources.end(), [who](const source& s) { return s.who == who; }),
                    g.sources.end());
}

void wake() {
    shared& g = shared_state();
    std::lock_guard<std::mutex> lock(g.voice_mutex);
    g.quiet_since = -1;
    if (g.resting && g.top && al_is_audio_installed())
        open_voice(ALLEGRO_AUDIO_DEPTH_INT16);
}

// Allegro cannot stop a voice that pulls from a mixer, and a voice kept idle
// still holds the sound server to its short queue, which makes the music's
// long one wake as often. So the voice goes; the mixers keep their instances,
// which wait where they are until the next play makes a voice again.
void rest_if_quiet(double now) {
    shared& g = shared_state();
    if (!platform::idle_voice_may_close)
        return;
    std::lock_guard<std::mutex> lock(g.voice_mutex);
    if (!g.voice || !g.top || !al_is_audio_installed())
        return;
    for (const source& s : g.sources) {
        if (s.playing(s.who)) {
            g.quiet_since = -1;
            return;
        }
    }
    if (g.quiet_since < 0)
        g.quiet_since = now;
    else if (now - g.quiet_since >= quiet_before_rest) {
        al_detach_voice(g.voice.get());
        g.voice.reset();
        g.resting = true;
    }
}

sample_cache& samples() { return shared_state().cache; }

} // namespace audio_output
