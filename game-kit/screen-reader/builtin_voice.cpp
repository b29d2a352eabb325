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
            std::lock_guard<std::mutex> lock(mutex_);
            quitting_ = true;
            texts_.clear();
        }
        wake_.notify_one();
        if (renderer_.joinable())
            renderer_.join();
    }

    // Opens the synthesizer and the audio output on first use, and again
    // after Allegro's audio was uninstalled and installed anew.
    bool is_available() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (out_ && !out_->usable())
            out_.reset();
        if (!synth_)
            synth_ = espeak_synth::open();
        if (synth_ && !out_)
            out_ = speech_audio_out::open(synth_->sample_rate());
        if (synth_ && out_ && !renderer_.joinable())
            renderer_ = std::thread([this] { render_loop(); });
        return synth_ && out_;
    }

    bool speak(const std::string& text) override {
        std::string utf8 = speech_utf8(text);
        if (!speech_blank(utf8)) {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back({std::move(utf8), generation_});
        }
        wake_.notify_one();
        return true;
    }

    // What is playing, what waits to play and what waits to be rendered all go.
    bool speak_interrupt(const std::string& text) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
            texts_.clear();
            if (out_)
                out_->stop();
        }
        return speak(text);
    }

  private:
    struct text_job {
        std::string utf8;
        std::uint64_t generation;
    };

    void render_loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quitting_ || !texts_.empty(); });
            if (quitting_)
                return;
            text_job job = std::move(texts_.front());
            texts_.pop_front();
            espeak_synth* synth = synth_.get();
            lock.unlock();
            std::vector<int16_t> samples = synth->synthesize(job.utf8);
            lock.lock();
            // An interrupt while this was rendering has dropped it.
            if (job.generation == generation_ && out_ && out_->usable())
                out_->play(std::move(samples));
        }
    }

    // The synthesizer is made once and never replaced while the thread runs.
    std::unique_ptr<espeak_synth> synth_;
    std::unique_ptr<speech_audio_out> out_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<text_job> texts_;
    std::uint64_t generation_ = 0;
    bool quitting_ = false;
    std::thread renderer_;
};

} // namespace

std::unique_ptr<speech_backend> make_builtin_voice() { return std::make_unique<builtin_voice>(); }
