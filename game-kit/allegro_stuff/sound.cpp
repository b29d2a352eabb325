// sound.cpp: the sound class and the audio state its objects share.
// For al_set_sample_instance_channel_matrix.
#define ALLEGRO_UNSTABLE
#include "sound.h"

#include "../misc/allegro_system.h"
#include "../misc/debug_messages.h"
#include "../misc/log.h"
#include "../platform/output_latency.h"
#include "../platform/platform_constants.h"
#include "pan_law.h"

#include <allegro5/allegro_acodec.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {
constexpr unsigned int frequency = 44100;
const std::string default_mixer = "default";
const std::string music_mixer = "music";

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
    return al_create_mixer(frequency, ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_2);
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
    if (name == music_mixer)
        al_set_mixer_postprocess_callback(m, scale_by_level, &music_level);
    else if (name == default_mixer)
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
    ALLEGRO_VOICE* v = al_create_voice(frequency, depth, ALLEGRO_CHANNEL_CONF_2);
    if (!v && depth != ALLEGRO_AUDIO_DEPTH_INT16)
        v = al_create_voice(frequency, ALLEGRO_AUDIO_DEPTH_INT16, ALLEGRO_CHANNEL_CONF_2);
    if (set)
        al_remove_config_key(config, "pulseaudio", "buffer_size");
    return v;
}
} // namespace

int sound::sounds = 0;
voice_ptr sound::voice;
voice_ptr sound::music_voice;
std::vector<sound*> sound::live;
double sound::quiet_since = -1;
ALLEGRO_MIXER* sound::voice_top = nullptr;
std::map<std::string, mixer_ptr> sound::mixers;
sample_cache sound::samples;

sound::sound()
    : looping(false), panval(0), gainval(0), pitchval(100), paused(false), active(false), paused_position(0),
      own_matrix(false), mono(false), top_pitch(100), on_music(false) {
    forget_applied();
    live.push_back(this);
    if (!al_is_audio_installed() && ensure_allegro_system())
        al_install_audio();
    // Whoever installed audio (the engine's own voice may have) may have left
    // the codecs out.
    if (al_is_audio_installed() && !al_is_acodec_addon_initialized())
        al_init_acodec_addon();
    ++sounds;
    if (!al_is_audio_installed())
        return; // nothing can be made; every load will fail
    if (mixers.find(default_mixer) == mixers.end()) {
        ALLEGRO_MIXER* m = create_mixer();
        if (!m) {
            log("Default mixer could not be created!\n");
            return;
        }
        mixers[default_mixer].reset(m);
        give_level(default_mixer, m);
        if (voice && !attach_top(m))
            log("Could not attach default mixer to default voice!\n");
    }
    if (!voice && !voice_resting()) {
        if (!open_voice(ALLEGRO_AUDIO_DEPTH_INT16))
            log("Default voice could not be created!\n");
        else if (!attach_top(mixers[default_mixer].get()))
            log("Could not attach default mixer to default voice!\n");
    }
}

sound::~sound() {
    --sounds;
    forget_waits();
    stop();
    si.reset();
    held_sample.reset();
    live.erase(std::find(live.begin(), live.end(), this));
    if (sounds == 0)
        release_shared();
    else
        samples.trim();
}

void sound::release_shared() {
    samples.clear();
    if (al_is_audio_installed()) {
        // Named mixers hang on "default": detach them first so that no mixer is
        // destroyed while another still points to it.
        for (auto& entry : mixers)
            if (entry.first != default_mixer)
                al_detach_mixer(entry.second.get());
        if (voice)
            al_detach_voice(voice.get());
        if (music_voice)
            al_detach_voice(music_voice.get());
    }
    mixers.clear();
    voice.reset();
    music_voice.reset();
    quiet_since = -1;
    voice_top = nullptr;
}

// A mixer other than "default" feeds "default", so that what plays on it is
// heard; "music" gets a voice of its own when one can be made.
ALLEGRO_MIXER* sound::get_or_create_mixer(const std::string& name) {
    auto found = mixers.find(name);
    if (found != mixers.end())
        return found->second.get();
    ALLEGRO_MIXER* m = create_mixer();
    if (!m)
        return nullptr;
    mixers[name].reset(m);
    give_level(name, m);
    if (name == music_mixer && (voice || voice_resting())) {
        music_voice.reset(output_voice(music_queue_ms, music_frames, ALLEGRO_AUDIO_DEPTH_FLOAT32));
        if (music_voice && al_attach_mixer_to_voice(m, music_voice.get()))
            return m;
        music_voice.reset();
    }
    auto def = mixers.find(default_mixer);
    if (name != default_mixer && def != mixers.end())
        al_attach_mixer_to_mixer(m, def->second.get());
    return m;
}

// The voice takes the top of the chain: the mixer itself, or "default" when the
// mixer already feeds it (Allegro refuses to attach an attached mixer again).
bool sound::attach_to_voice(ALLEGRO_MIXER* m) {
    if (attach_top(m))
        return true;
    auto def = mixers.find(default_mixer);
    return def != mixers.end() && def->second.get() != m && attach_top(def->second.get());
}

bool sound::attach_top(ALLEGRO_MIXER* m) {
    if (!al_attach_mixer_to_voice(m, voice.get()))
        return false;
    voice_top = m;
    return true;
}

// The constructor, and a wake after a rest, open it as INT16; a load that
// finds none opens it as float (output_voice).
bool sound::open_voice(ALLEGRO_AUDIO_DEPTH depth) {
    voice.reset(output_voice(effects_queue_ms, effects_frames, depth));
    return voice != nullptr;
}

bool sound::load(std::string file, std::string mixer) {
    forget_waits();
    if (mixer.empty())
        mixer = default_mixer;
    if (!al_is_audio_installed()) {
        log_load_failure(file, "no audio output");
        return false;
    }
    ALLEGRO_MIXER* m = get_or_create_mixer(mixer);
    if (!m) {
        log("Could not create mixer " + log_quoted(mixer) + "!\n");
        return false;
    }
    if (!voice && !voice_resting()) {
        if (!open_voice(ALLEGRO_AUDIO_DEPTH_FLOAT32)) {
            log("Could not create default voice!\n");
            return false;
        }
        if (!attach_to_voice(m)) {
            log("Could not attach mixer " + log_quoted(mixer) + " to default voice!\n");
            return false;
        }
    }
    std::string why;
    sample_cache::handle cached = samples.get(file, why);
    if (!cached) {
        if (!why.empty()) // else a line has told it: the loader's, or an earlier load's
            log_load_failure(file, why);
        return false;
    }
    si.reset();
    paused_position = 0;
    forget_applied();
    own_matrix = false;
    si.reset(al_create_sample_instance(cached.get()));
    held_sample = si ? std::move(cached) : nullptr;
    samples.trim(); // what the last instance played may be held by nothing now
    if (!si) {
        log("could not create sample instance!\n");
        return false;
    }
    top_pitch = highest_pitch();
    on_music = music_voice && mixer == music_mixer;
    if (!al_attach_sample_instance_to_mixer(si.get(), m)) {
        log("Could not attach the sample instance to the " + log_quoted(mixer) + " mixer!\n");
        return false;
    }
    ALLEGRO_CHANNEL_CONF channels = al_get_sample_instance_channels(si.get());
    own_matrix = al_get_mixer_channels(m) == ALLEGRO_CHANNEL_CONF_2 &&
                 (channels == ALLEGRO_CHANNEL_CONF_1 || channels == ALLEGRO_CHANNEL_CONF_2);
    mono = channels == ALLEGRO_CHANNEL_CONF_1;
    set_gain(0);
    active = true;
    return true;
}

double sound::get_pan() const { return panval; }

// Allegro rebuilds the instance's channel matrix under the mixer's lock on
// every pan or gain call; a pool update repeats most values, so only changes
// are handed on.
bool sound::apply(float& applied, float value, bool (*setter)(ALLEGRO_SAMPLE_INSTANCE*, float)) {
    if (value == applied)
        return true;
    if (!setter(si.get(), value))
        return false;
    applied = value;
    return true;
}

// A fresh instance has Allegro's own values, whatever was handed to the last one.
void sound::forget_applied() { applied_pan = applied_gain = applied_speed = std::numeric_limits<float>::quiet_NaN(); }

// Allegro rebuilds the whole channel matrix for each pan or gain call, under
// the mixer's lock; a pool moving its listener changes both for every slot.
// So the matrix is made here once (pan_law.h) and handed over in one call.
// NaN for a value not sent since the load: the instance keeps Allegro's own
// (centred, full gain) and the value stays unknown. Inline: a pool update
// comes through here for every slot.
inline bool sound::send_pan_gain(float allegro_pan, float linear_gain) {
    if (allegro_pan == applied_pan && linear_gain == applied_gain)
        return true;
    if (!own_matrix) {
        return (std::isnan(allegro_pan) || apply(applied_pan, allegro_pan, al_set_sample_instance_pan)) &&
               (std::isnan(linear_gain) || apply(applied_gain, linear_gain, al_set_sample_instance_gain));
    }
    float matrix[4];
    pan_law_matrix(std::isnan(allegro_pan) ? 0.0f : allegro_pan, std::isnan(linear_gain) ? 1.0f : linear_gain, mono,
                   matrix);
    if (!al_set_sample_instance_channel_matrix(si.get(), matrix))
        return false;
    applied_pan = allegro_pan;
    applied_gain = linear_gain;
    return true;
}

// NaN would reach the mixer's sums and spoil every sound on the output.
bool sound::set_pan(double pan_value) {
    if (later)
        finish_load_now();
    if (!si || std::isnan(pan_value))
        return false;
    double limited = std::clamp(pan_value, -100.0, 100.0);
    if (limited == panval && !std::isnan(applied_pan))
        return true; // the instance has it already
    if (!send_pan_gain(static_cast<float>(pan(limited)), applied_gain))
        return false;
    panval = limited;
    return true;
}

void sound::set_pan_noreturn(double pan_value) { set_pan(pan_value); }

double sound::get_gain() const { return gainval; }

bool sound::set_gain(double gain) {
    if (later && !std::isnan(gain)) {
        gainval = later->gain = std::clamp(gain, -100.0, 0.0);
        return true;
    }
    if (!si || std::isnan(gain))
        return false;
    if (fade_on)
        end_fade();
    double limited = std::clamp(gain, -100.0, 0.0);
    if (limited == gainval && !std::isnan(applied_gain))
        return true;
    if (!send_pan_gain(applied_pan, static_cast<float>(dB2lin(limited))))
        return false;
    gainval = limited;
    return true;
}

// Inline, as a pool update comes through here for every slot.
inline bool sound::send_pan_gain_values(double pan_value, double gain) {
    double pan_limited = std::clamp(pan_value, -100.0, 100.0);
    double gain_limited = std::clamp(gain, -100.0, 0.0);
    bool pan_known = pan_limited == panval && !std::isnan(applied_pan);
    bool gain_known = gain_limited == gainval && !std::isnan(applied_gain);
    if (pan_known && gain_known)
        return true; // the instance has both already
    float p = pan_known ? applied_pan : static_cast<float>(pan(pan_limited));
    float g = gain_known ? applied_gain : static_cast<float>(dB2lin(gain_limited));
    if (!send_pan_gain(p, g))
        return false;
    panval = pan_limited;
    gainval = gain_limited;
    return true;
}

inline bool sound::send_pitch_value(double pitch) {
    double pitch_limited = std::min(std::max(pitch, 1.0), top_pitch);
    if (pitch_limited == pitchval && !std::isnan(applied_speed))
        return true;
    if (!apply(applied_speed, static_cast<float>(pitch_limited / 100), al_set_sample_instance_speed))
        return false;
    pitchval = pitch_limited;
    return true;
}

bool sound::set_pan_and_gain(double pan_value, double gain) {
    if (later)
        finish_load_now();
    if (fade_on)
        end_fade();
    if (!si || std::isnan(pan_value) || std::isnan(gain)) {
        bool panned = set_pan(pan_value);
        return set_gain(gain) && panned;
    }
    return send_pan_gain_values(pan_value, gain);
}

void sound::set_gain_noreturn(double gain) { set_gain(gain); }

bool sound::send_level_db(double gain) {
    return send_pan_gain(applied_pan, static_cast<float>(dB2lin(std::clamp(gain, -100.0, 0.0))));
}

bool sound::set_pan_gain_pitch(double pan_value, double gain, double pitch) {
    if (later)
        finish_load_now();
    if (fade_on)
        end_fade();
    if (!si || std::isnan(pan_value) || std::isnan(gain) || std::isnan(pitch)) {
        bool placed = set_pan_and_gain(pan_value, gain);
        return set_pitch(pitch) && placed;
    }
    bool placed = send_pan_gain_values(pan_value, gain);
    return send_pitch_value(pitch) && placed;
}

double sound::get_pitch() const { return pitchval; }

bool sound::set_pitch(double pitch) {
    if (later)
        finish_load_now();
    if (!si || std::isnan(pitch))
        return false;
    return send_pitch_value(pitch);
}

void sound::set_pitch_noreturn(double pitch) { set_pitch(pitch); }

// Allegro's mixer steps through a sample by an int holding the sample's
// frequency times the speed; past 2^31 it wraps and reads outside the sample.
// Half that range leaves room for the float rounding on the way.
double sound::highest_pitch() const {
    unsigned int f = al_get_sample_instance_frequency(si.get());
    return f == 0 ? 100.0 : 100.0 * 1073741824.0 / f;
}

bool sound::get_loop() const { return looping; }

bool sound::set_loop(bool loop) {
    if (later)
        finish_load_now();
    if (!si)
        return false;
    if (!al_set_sample_instance_playmode(si.get(), loop ? ALLEGRO_PLAYMODE_LOOP : ALLEGRO_PLAYMODE_ONCE))
        return false;
    looping = loop;
    return true;
}

void sound::set_loop_noreturn(bool loop) { set_loop(loop); }

bool sound::play() {
    if (later) {
        later->play = true;
        return true;
    }
    if (!si)
        return false;
    if (fade_on)
        end_fade();
    if (paused) {
        al_set_sample_instance_position(si.get(), paused_position);
        bool resumed = al_set_sample_instance_playing(si.get(), true);
        paused = !resumed;
        if (resumed && !on_music)
            wake_output();
        return resumed;
    }
    bool started = al_play_sample_instance(si.get());
    set_gain(gainval);
    if (started && !on_music)
        wake_output();
    return started;
}

bool sound::stop() {
    if (later) {
        later->play = false;
        return true;
    }
    if (!si)
        return false;
    paused_position = 0;
    bool stopped = al_stop_sample_instance(si.get());
    if (fade_on)
        end_fade(); // once stopped: the old level is never heard
    return stopped;
}

bool sound::pause() {
    if (later) {
        later->play = false;
        paused = true;
        return true;
    }
    if (!si)
        return false;
    if (paused)
        return true;
    paused_position = al_get_sample_instance_position(si.get());
    bool stopped = al_set_sample_instance_playing(si.get(), false);
    if (stopped)
        paused = true;
    if (fade_on)
        end_fade();
    return stopped;
}

bool sound::is_playing() const {
    if (later)
        return later->play;
    return si && al_get_sample_instance_playing(si.get());
}

bool sound::get_paused() const { return paused; }

void sound::preload(std::vector<std::string> sounds) {
    for (const auto& name : sounds)
        load(name, default_mixer);
}

// Quiet for the player, who could do nothing about it; an author, or a player
// who asked (debug_messages.h), reads what failed.
void sound::log(std::string s) {
    if (debug_messages())
        ::log(s);
}

void sound::log_load_failure(const std::string& file, const std::string& why) {
    log("Could not load sound file " + log_quoted(file) + ": " + why + ".\n");
}

// Allegro cannot stop a voice that pulls from a mixer, and a voice kept idle
// still holds the sound server to its short queue, which makes the music's
// long one wake as often. So the voice goes; the mixer keeps its instances,
// which wait where they are until the next play makes a voice again.
void sound::rest_output() {
    if (!voice || !voice_top || !platform::idle_voice_may_close)
        return;
    for (const sound* s : live) {
        if (!s->on_music && s->is_playing()) {
            quiet_since = -1;
            return;
        }
    }
    double now = al_get_time();
    if (quiet_since < 0)
        quiet_since = now;
    else if (now - quiet_since >= quiet_before_rest) {
        al_detach_voice(voice.get());
        voice.reset();
    }
}

// Closed by rest_output: no voice, but the mixer it pulled from is known.
bool sound::voice_resting() { return !voice && voice_top; }

void sound::wake_output() {
    quiet_since = -1;
    if (voice_resting() && open_voice(ALLEGRO_AUDIO_DEPTH_INT16))
        attach_top(voice_top);
}

void sound::set_music_level(float linear) { music_level.store(std::clamp(linear, 0.0f, 1.0f)); }
void sound::set_effects_level(float linear) { effects_level.store(std::clamp(linear, 0.0f, 1.0f)); }
