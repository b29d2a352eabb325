// speech_audio_out.h: the built-in voice's own audio output, an Allegro voice
// and mixer apart from the sound class's. Utterances play one after another;
// stopping drops the one playing and all that wait.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct ALLEGRO_VOICE;
struct ALLEGRO_MIXER;

class speech_audio_out {
  public:
    // Installs Allegro and its audio when they are not installed; null when
    // no audio output can be opened.
    static std::unique_ptr<speech_audio_out> open(int sample_rate);
    ~speech_audio_out();
    speech_audio_out(const speech_audio_out&) = delete;
    speech_audio_out& operator=(const speech_audio_out&) = delete;

    // False once Allegro's audio has been uninstalled under it (which
    // destroyed its voice and mixer).
    bool usable() const;
    void play(std::vector<int16_t> mono_samples);
    void stop();

  private:
    speech_audio_out() = default;
    static void mix_in(void* buffer, unsigned int frames, void* self);

    struct mixer_deleter {
        void operator()(ALLEGRO_MIXER* m) const;
    };
    struct voice_deleter {
        void operator()(ALLEGRO_VOICE* v) const;
    };
    // The destructor closes the voice first, so nothing pulls from the mixer.
    std::unique_ptr<ALLEGRO_MIXER, mixer_deleter> mixer;
    std::unique_ptr<ALLEGRO_VOICE, voice_deleter> voice;

    // Shared with Allegro's audio thread.
    std::mutex mutex;
    std::deque<std::vector<int16_t>> pending;
    size_t position = 0; // in pending.front()
};
