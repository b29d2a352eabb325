// audio_output.h: the engine's one audio output, under every sound and the
// built-in voice. It owns the voices at the sound server, the named mixers
// sounds play on with the player's levels, and the default voice's rest:
// once nothing has played on it for a while it closes (where the platform
// gains by that), and the next play opens it again. Made by the first user
// (acquire) and released with the last (release), on the main thread.
//
// The chain: the default voice, with a short queue so that a key's sound is
// heard soon, pulls the top mixer, which takes "default" (scaled by the
// effects level, and fed by every other named mixer) and what plays at full
// scale beside the effects (the built-in voice). "music" has a voice of its
// own with a long queue, for what plays on for minutes.
#pragma once

#include "sample_cache.h"

#include <allegro5/allegro_audio.h>

#include <string>

namespace audio_output {

// Every mixer and voice runs at this rate.
constexpr unsigned int frequency = 44100;

enum class state {
    ready,
    no_audio,     // Allegro's audio cannot be installed: nothing is made
    no_mixer,     // "default" could not be made
    no_voice,     // the default voice could not be opened
    not_attached, // the voice refused the top mixer
};

// One count for every user: the first makes the output (installing
// Allegro's audio when it is not), the last releases all of it. Each acquire
// is owed one release, whatever it returned.
state acquire();
void release();
// Makes what is missing while users hold the output (a part that failed
// before, or audio installed since), as acquire does; no count.
state prepare();

// The mixer named `name` ("" means "default"), made on first use; null when
// it cannot be made or there is no output.
ALLEGRO_MIXER* mixer(const std::string& name);
// "music" on a voice of its own: what plays there does not keep the default
// voice awake.
bool has_own_voice(const std::string& name);
// A load that finds no default voice (and none resting) opens one, as float.
state open_default_voice();

// The player's levels, linear (0 silence .. 1 as recorded), kept for the
// whole process: "music", and the effects, which are every other named
// mixer. Any thread.
void set_music_level(float linear);
void set_effects_level(float linear);

// A mixer the top mixer pulls at full scale, beside the effects; its owner
// detaches it (detach) before destroying it. Main thread.
bool attach_beside_effects(ALLEGRO_MIXER* m);
void detach(ALLEGRO_MIXER* m);

// What plays on the default voice says so, for the rest: `playing` is asked
// on the main thread with `who`. Each source is added once and removed
// before it goes.
using playing_check = bool (*)(const void* who);
void add_source(playing_check playing, const void* who);
void remove_source(const void* who);

// Something starts to play on the default voice: a resting voice opens
// again. Any thread (the built-in voice renders on its own).
void wake();
// The wait's check (audio_wait.h): when no source has played for a while,
// the default voice closes. Main thread.
void rest_if_quiet(double now);

// The decoded samples of every sound, kept while the output is held.
sample_cache& samples();

} // namespace audio_output
