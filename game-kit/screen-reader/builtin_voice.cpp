// builtin_voice.cpp: the engine's own voice, for when no screen reader or
// speech daemon takes the text: espeak-ng renders it into memory and the
// voice's own audio output plays it, so interrupting is stopping that sound.
#include "espeak_synth.h"
#include "speech_audio_out.h"
#include "speech_backend.h"
#include "speech_text.h"

namespace {

class builtin_voice final : public speech_backend {
  public:
    // Opens the synthesizer and the audio output on first use, and again
    // after Allegro's audio was uninstalled and installed anew.
    bool is_available() override {
        if (out_ && !out_->usable())
            out_.reset();
        if (!synth_)
            synth_ = espeak_synth::open();
        if (synth_ && !out_)
            out_ = speech_audio_out::open(synth_->sample_rate());
        return synth_ && out_;
    }

    bool speak(const std::string& text) override {
        std::string utf8 = speech_utf8(text);
        if (!speech_blank(utf8))
            out_->play(synth_->synthesize(utf8));
        return true;
    }

    bool speak_interrupt(const std::string& text) override {
        out_->stop();
        return speak(text);
    }

  private:
    std::unique_ptr<espeak_synth> synth_;
    std::unique_ptr<speech_audio_out> out_;
};

} // namespace

std::unique_ptr<speech_backend> make_builtin_voice() { return std::make_unique<builtin_voice>(); }
