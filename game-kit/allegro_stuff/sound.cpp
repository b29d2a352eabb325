// sound.cpp: the sound class and the audio state its objects share.
// For al_set_sample_instance_channel_matrix.
#define ALLEGRO_UNSTABLE
#include "sound.h"

#include "../audio/audio_output.h"
#include "../audio/audio_wait.h"
#include "../misc/debug_messages.h"
#include "../misc/load_failures.h"
#include "../misc/log.h"
#include "pan_law.h"
#include "sample_file.h"

#include <allegro5/allegro_acodec.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const std::string default_mixer = "default";
} // namespace

int sound::sounds = 0;
std::vector<sound*> sound::live;

sound::sound()
    : looping(false), panval(0), gainval(0), pitchval(100), paused(false), active(false), paused_position(0),
      own_matrix(false), mono(false), top_pitch(100), on_music(false) {
    forget_applied();
    live.push_back(this);
    audio_output::state output;
    if (sounds++ == 0) {
        output = audio_output::acquire();
        audio_output::add_source(playing_on_default, &live);
        add_wait_client(step_waits);
    } else {
        output = audio_output::prepare();
    }
    // Whoever installed audio (the engine's own voice may have) may have left
    // the codecs out.
    if (al_is_audio_installed() && !al_is_acodec_addon_initialized())
        al_init_acodec_addon();
    if (output == audio_output::state::no_mixer)
        log("Default mixer could not be created!\n");
    else if (output == audio_output::state::no_voice)
        log("Default voice could not be created!\n");
    else if (output == audio_output::state::not_attached)
        log("Could not attach default mixer to default voice!\n");
}

sound::~sound() {
    --sounds;
    forget_waits();
    stop();
    si.reset();
    held_sample.reset();
    live.erase(std::find(live.begin(), live.end(), this));
    if (sounds == 0) {
        // Nothing holds a sample now: the next sound decodes its file anew.
        audio_output::samples().clear();
        audio_output::remove_source(&live);
        audio_output::release();
    } else {
        audio_output::samples().trim();
    }
}

bool sound::playing_on_default(const void*) {
    for (const sound* s : live)
        if (!s->on_music && s->is_playing())
            return true;
    return false;
}

bool sound::load(std::string file, std::string mixer) {
    forget_waits();
    if (mixer.empty())
        mixer = default_mixer;
    if (!al_is_audio_installed()) {
        log_load_failure(file, "no audio output");
        return false;
    }
    ALLEGRO_MIXER* m = audio_output::mixer(mixer);
    if (!m) {
        log("Could not create mixer " + log_quoted(mixer) + "!\n");
        return false;
    }
    const audio_output::state output = audio_output::open_default_voice();
    if (output == audio_output::state::no_voice) {
        log("Could not create default voice!\n");
        return false;
    }
    if (output == audio_output::state::not_attached) {
        log("Could not attach mixer " + log_quoted(mixer) + " to default voice!\n");
        return false;
    }
    sample_cache& samples = audio_output::samples();
    std::string why;
    sample_cache::handle cached = samples.get(file, why, load_sample_file);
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
    on_music = audio_output::has_own_voice(mixer);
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
// (centred, full gain) and the value stays unknown. A pool update comes
// through here for every slot: it is defined before its callers here, which
// the compiler inlines it into; the fades call it from sound_waits.cpp.
bool sound::send_pan_gain(float allegro_pan, float linear_gain) {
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
            audio_output::wake();
        return resumed;
    }
    bool started = al_play_sample_instance(si.get());
    set_gain(gainval);
    if (started && !on_music)
        audio_output::wake();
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

// Not through log: a silent sound can make a game unwinnable, so the player's
// log names it too, once.
void sound::log_load_failure(const std::string& file, const std::string& why) {
    log_sound_load_failure(file, why);
}

void sound::set_music_level(float linear) { audio_output::set_music_level(linear); }
void sound::set_effects_level(float linear) { audio_output::set_effects_level(linear); }
