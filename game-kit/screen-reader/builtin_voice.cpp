// builtin_voice.cpp: the engine's own voice, for when no screen reader or
// speech daemon takes the text: espeak-ng renders it into memory and the
// voice's own audio output plays it, so interrupting is stopping that sound.
// Rendering takes a millisecond or more per line, so it happens on a thread
// of its own: the caller only hands the text over, as with the daemon.
#include "espeak_synth.h"
#include "speech_audio_out.h"
#include "speech_backend.h"
#include "speech_text.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class builtin_voice final : public speech_backend {
  public:
    ~builtin_voice() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quitting = true;
            texts.clear();
        }
        wake.notify_one();
        if (renderer.joinable())
            renderer.join();
    }

    // Opens the synthesizer and the audio output on first use, and again
    // after Allegro's audio was uninstalled and installed anew.
    bool is_available() override {
        std::lock_guard<std::mutex> lock(mutex);
        if (out && !out->usable())
            out.reset();
        if (!synth)
            synth = espeak_synth::open();
        if (synth && !out)
            out = speech_audio_out::open(synth->sample_rate());
        if (synth && out && !renderer.joinable())
            renderer = std::thread([this] { render_loop(); });
        return synth && out;
    }

    bool speak(const std::string& text) override {
        std::string utf8 = speech_utf8(text);
        if (!speech_blank(utf8)) {
            std::lock_guard<std::mutex> lock(mutex);
            texts.push_back({std::move(utf8), generation});
        }
        wake.notify_one();
        return true;
    }

    // What is playing, what waits to play and what waits to be rendered all go.
    bool speak_interrupt(const std::string& text) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++generation;
            texts.clear();
            if (out)
                out->stop();
        }
        return speak(text);
    }

  private:
    struct text_job {
        std::string utf8;
        std::uint64_t generation;
    };

    void render_loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return quitting || !texts.empty(); });
            if (quitting)
                return;
            text_job job = std::move(texts.front());
            texts.pop_front();
            espeak_synth* synthesizer = synth.get();
            lock.unlock();
            std::vector<int16_t> samples = synthesizer->synthesize(job.utf8);
            lock.lock();
            // An interrupt while this was rendering has dropped it.
            if (job.generation == generation && out && out->usable())
                out->play(std::move(samples));
        }
    }

    // The synthesizer is made once and never replaced while the thread runs.
    std::unique_ptr<espeak_synth> synth;
    std::unique_ptr<speech_audio_out> out;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<text_job> texts;
    std::uint64_t generation = 0;
    bool quitting = false;
    std::thread renderer;
};

} // namespace

std::unique_ptr<speech_backend> make_builtin_voice() { return std::make_unique<builtin_voice>(); }
