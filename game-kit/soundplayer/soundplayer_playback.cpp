// soundplayer_playback.cpp: background and blocking playback, and fades.
#include "soundplayer.h"

#include "../allegro_stuff/sound.h"
#include "../audio/audio_wait.h"
#include "../misc/log.h"
#include "../misc/window_close.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr double step_seconds = 0.005;
// A fade blocks the game: longer than a minute it would seem hung.
constexpr double longest_fade_seconds = 60;

// Owns the sounds started by play_sound until they are purged or cleaned up.
std::vector<std::unique_ptr<sound>> sounds_vec;

void purge_finished() {
    for (auto it = sounds_vec.begin(); it != sounds_vec.end();) {
        if ((*it)->is_playing())
            ++it;
        else
            it = sounds_vec.erase(it);
    }
}
} // namespace

bool play_sound(std::string so) {
    auto s = std::make_unique<sound>();
    if (!s->load(so, "default"))
        return false;
    return play_sound(s.release());
}

bool play_sound(sound* so) {
    if (!so)
        return false;
    std::unique_ptr<sound> s(so);
    if (!s->play())
        return false;
    sounds_vec.push_back(std::move(s));
    purge_finished();
    return true;
}

void sound_cleanup() { sounds_vec.clear(); }

bool play_sound_wait(sound* s) {
    if (!s)
        return false;
    if (!s->play()) {
        log("Could not play sound file.\n");
        return false;
    }
    while (s->is_playing() && !stop_or_close_requested())
        al_rest(std::min(step_seconds, audio_wait_step()));
    return true;
}

bool play_sound_wait(std::string s) {
    sound local;
    if (!local.load(s, "default")) {
        log("Could not load sound " + log_quoted(s) + ".\n");
        return false;
    }
    return play_sound_wait(&local);
}

// A sound that is not loaded has nothing to fade, so there is nothing to wait
// for; a play it waits to begin is forgotten all the same.
void fade(sound* s, int start, int end, float time) {
    if (!s)
        return;
    if (!s->get_active()) {
        s->stop();
        return;
    }
    s->set_gain(start);
    double seconds = std::isnan(time) ? 0.0 : std::clamp(static_cast<double>(time), 0.0, longest_fade_seconds);
    double steps = seconds / step_seconds;
    double change = (static_cast<double>(end) - start) / steps;
    for (long x = 0; x < steps && !stop_or_close_requested(); ++x) {
        al_rest(step_seconds);
        s->set_gain(s->get_gain() + change);
        audio_wait_step(); // other sounds' fades go on meanwhile
    }
    s->stop();
}
