// sound.h: one decoded audio file played through an Allegro sample instance,
// with pan (-100 .. 100), gain (dB, -100 .. 0), pitch (percent, >= 1, at most
// 2^30 / the sample's frequency x 100: 2434758 for 44.1 kHz) and looping. The
// sounds hold the engine's audio output (audio_output.h), whose mixers they
// play on: the first sound acquires it, the last releases it.
#pragma once

#include "../audio/allegro_audio_handles.h"
#include "../audio/sample_cache.h"

#include <allegro5/allegro_audio.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class sound {
  public:
    sound();
    ~sound();
    sound(const sound&) = delete;
    sound& operator=(const sound&) = delete;

    bool load(std::string file, std::string mixer); // "" means "default"

    double get_pan() const;
    bool set_pan(double pan_value);
    void set_pan_noreturn(double pan_value);
    double get_gain() const;
    bool set_gain(double gain);
    void set_gain_noreturn(double gain);
    double get_pitch() const;
    // set_pan then set_gain, handed to Allegro as one change.
    bool set_pan_and_gain(double pan_value, double gain);
    bool set_pitch(double pitch); // beyond the top, the top
    // set_pan_and_gain, then set_pitch: a pool slot placed for its listener.
    bool set_pan_gain_pitch(double pan_value, double gain, double pitch);
    void set_pitch_noreturn(double pitch);
    bool get_loop() const;
    bool set_loop(bool loop);
    void set_loop_noreturn(bool loop);

    bool play();
    bool stop();
    bool pause();
    bool is_playing() const;
    bool get_paused() const;
    bool get_active() const { return active; }

    void preload(std::vector<std::string> sounds);

    // load, with the decoding left to the engine's next wait (audio_wait_step), or
    // done as soon as anything but play, stop or a gain needs the data. Until
    // then a play waits for it (playing is true meanwhile), stop and pause
    // forget that play, and a gain is kept for it. True when file is a regular
    // file; what the sound held is let go at once. A file already decoded is
    // loaded at once.
    bool load_later(std::string file, std::string mixer);

    // From the sound's gain down to -50 dB over `seconds` (limited to 0 .. 60;
    // 0 stops it at once), stepped by the engine's waits; then the sound stops. The gain keeps the value
    // the script gave it, so a later play is heard at it. play, stop, pause, a
    // gain or a load ends the fade at once. False when nothing plays.
    bool fade_out(double seconds);

    // The pan law: engine pan -> Allegro pan; the far side loses |pan| dB.
    double pan(double doubleval) {
        float p = std::clamp(static_cast<float>(doubleval), -100.0f, 100.0f);
        float r = 1.0f - static_cast<float>(dB2lin(-std::fabs(p)));
        return p < 0 ? -r : r;
    }
    // 10^(dB/20). Every gain goes to Allegro as a float, so the float exp,
    // half the double one's work and paid twice a slot by a pool update,
    // loses nothing. Both inline: a pool update runs them for every slot.
    double dB2lin(double dB) { return std::exp(static_cast<float>(dB * DB_2_LOG)); }
    void log(std::string s); // failure messages go here: to the log while debugging, else nowhere

    // audio_output's levels, for the callers that know sounds only.
    static void set_music_level(float linear);
    static void set_effects_level(float linear);

  private:
    static constexpr double DB_2_LOG = 0.11512925464970228; // ln 10 / 20

    // Every sound, and how many: the first acquires the output, the last releases it.
    static int sounds;
    static std::vector<sound*> live;
    // For the output's rest: whether a sound plays on the default voice.
    static bool playing_on_default(const void*);
    // The engine's waits step this (sound_waits.cpp): loads left for them, then fades.
    static double step_waits();

    // What the engine's waits do for a sound (sound_waits.cpp).
    struct later_load {
        std::string file, mixer;
        bool play = false;
        double gain = std::numeric_limits<double>::quiet_NaN(); // NaN: none given
    };
    std::unique_ptr<later_load> later; // null: no load waits
    bool fade_on = false;
    double fade_began = 0, fade_seconds = 0, fade_from_db = 0, fade_to_db = 0, fade_level_db = 0;
    void end_fade();                 // the instance back at gainval; the sound off the list
    void finish_load_now();          // the load left for a wait, done now
    void forget_waits();             // off both lists, nothing sent to the instance
    bool send_level_db(double gain); // to the instance only; gainval stays

    // "Could not load sound file NAME: WHY.", debugging or not (load_failures.h).
    void log_load_failure(const std::string& file, const std::string& why);

    bool looping;
    double panval;
    double gainval;
    double pitchval;
    bool paused;
    bool active;
    sample_cache::handle held_sample; // what si plays from: held while si lives, so declared first
    instance_ptr si;
    unsigned int paused_position; // Allegro rewinds an instance set not playing
    // The values the instance holds, NaN when not known: repeats are not sent.
    float applied_pan;
    float applied_gain;
    float applied_speed;
    // A mono or stereo sample on a stereo mixer: pan and gain are written
    // straight into the instance's channel matrix, as Allegro would make it.
    bool own_matrix;
    bool mono;        // the loaded sample has one channel
    double top_pitch; // in percent, for the loaded sample
    bool on_music;    // the instance is on "music", which has its own voice

    double highest_pitch() const;
    bool apply(float& applied, float value, bool (*setter)(ALLEGRO_SAMPLE_INSTANCE*, float));
    bool send_pan_gain(float allegro_pan, float linear_gain);
    // The setters' work for values that are not NaN; they are limited here.
    bool send_pan_gain_values(double pan_value, double gain);
    bool send_pitch_value(double pitch);
    void forget_applied();
};
