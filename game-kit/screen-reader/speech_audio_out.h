// speech_audio_out.h: the built-in voice's sound: a mixer of its own on the
// engine's audio output (audio_output.h), pulled beside the effects at full
// scale, as the voice has always been heard, so it takes no stream of its own
// at the sound server. Utterances play one after another; stopping drops the
// one playing and all that wait.
#pragma once

#include "../audio/allegro_audio_handles.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class speech_audio_out {
  public:
    // Holds the audio output (installing Allegro and its audio when they are
    // not installed); null when it has none. Main thread, as the destructor.
    static std::unique_ptr<speech_audio_out> open(int sample_rate);
    ~speech_audio_out();
    speech_audio_out(const speech_audio_out&) = delete;
    speech_audio_out& operator=(const speech_audio_out&) = delete;

    // False once Allegro's audio has been uninstalled under it (which
    // destroyed its mixer).
    bool usable() const;
    // Any thread; a resting output opens again for it.
    void play(std::vector<int16_t> mono_samples);
    void stop();

  private:
    explicit speech_audio_out(int sample_rate);
    static void mix_in(void* buffer, unsigned int frames, void* self);
    static bool playing(const void* self);

    // Source samples for each output frame: the voice renders at its own rate.
    const double step;
    bool holds_output = false; // acquired, so one release is owed
    mixer_ptr mixer;

    // Shared with Allegro's audio thread.
    std::mutex mutex;
    std::deque<std::vector<int16_t>> pending;
    double position = 0; // in pending.front(), in its samples
    std::atomic<bool> speaking{false};
};
