// sound_waits.cpp: what sounds do while the engine waits: the loads left for
// the next wait and the fades the waits step (audio_wait.h). The engine
// starts no threads for them, so all of it runs in the waits, on the main
// thread; the lists of both are this file's.
#include "sound.h"

#include "../audio/audio_output.h"
#include "../misc/file_checks.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>

namespace {
// A fade's level moves this often: the front end's 2.5 s fade then falls by
// 0.4 dB a step, which is not heard as steps.
constexpr double fade_step_seconds = 0.02;
// As the blocking fade: longer, the sound would seem stuck.
constexpr double longest_fade_seconds = 60;
constexpr double fade_floor_db = -50;
// With no fade, the wait needs this client no sooner than this.
constexpr double nothing_due_seconds = 3600;

std::vector<sound*> fading;        // fade_out's, in the order begun
std::vector<sound*> loading_later; // load_later's, in the order asked

void take_off(std::vector<sound*>& list, sound* s) { list.erase(std::remove(list.begin(), list.end(), s), list.end()); }
} // namespace

// Loads wait first (a sound can begin to play in the same wait), then the
// fades move. Nothing here runs a script, so no sound goes away underneath.
double sound::step_waits() {
    while (!loading_later.empty())
        loading_later.front()->finish_load_now();
    if (!al_is_system_installed())
        return nothing_due_seconds;
    const double now = al_get_time();
    // A fade that has run its time stops its sound, which takes it off the list.
    for (std::size_t i = 0; i < fading.size();) {
        sound* s = fading[i];
        double done = s->fade_seconds > 0 ? (now - s->fade_began) / s->fade_seconds : 1.0;
        if (done >= 1 || !s->si) {
            s->stop();
            if (s->fade_on)
                s->end_fade();
            continue;
        }
        s->fade_level_db = s->fade_from_db + (s->fade_to_db - s->fade_from_db) * std::max(done, 0.0);
        s->send_level_db(s->fade_level_db);
        ++i;
    }
    return fading.empty() ? nothing_due_seconds : fade_step_seconds;
}

bool sound::load_later(std::string file, std::string mixer) {
    if (!al_is_audio_installed() || audio_output::samples().has_sample(file))
        return load(file, mixer); // nothing to wait for, or nothing to wait with
    const std::string problem = regular_file_problem(file);
    if (!problem.empty()) {
        log_load_failure(file, problem);
        return false;
    }
    forget_waits();
    stop();
    si.reset();
    held_sample.reset();
    audio_output::samples().trim();
    on_music = false;
    loading_later.push_back(this);
    later = std::make_unique<later_load>();
    later->file = std::move(file);
    later->mixer = std::move(mixer);
    return true;
}

void sound::finish_load_now() {
    std::unique_ptr<later_load> job = std::move(later);
    take_off(loading_later, this);
    if (!job || !load(job->file, job->mixer))
        return;
    if (!std::isnan(job->gain))
        set_gain(job->gain);
    if (job->play)
        play();
}

bool sound::fade_out(double seconds) {
    if (later)
        finish_load_now();
    if (!is_playing())
        return false;
    double from = fade_on ? fade_level_db : gainval;
    fade_seconds = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, longest_fade_seconds);
    fade_began = al_get_time();
    fade_from_db = fade_level_db = from;
    fade_to_db = std::min(from, fade_floor_db);
    if (!fade_on) {
        fade_on = true;
        fading.push_back(this);
    }
    if (fade_seconds == 0)
        stop();
    return true;
}

bool sound::send_level_db(double gain) {
    return send_pan_gain(applied_pan, static_cast<float>(dB2lin(std::clamp(gain, -100.0, 0.0))));
}

void sound::end_fade() {
    fade_on = false;
    take_off(fading, this);
    if (si)
        send_level_db(gainval);
}

void sound::forget_waits() {
    if (fade_on) {
        fade_on = false;
        take_off(fading, this);
    }
    if (later) {
        later.reset();
        take_off(loading_later, this);
    }
}
