// speech_audio_out.cpp: utterances mixed into the voice's mixer by its
// post-processing hook, which Allegro's audio thread calls for every buffer
// the output pulls, so queued speech plays on without anyone polling.
#include "speech_audio_out.h"

#include "../audio/audio_output.h"

#include <allegro5/allegro_audio.h>

speech_audio_out::speech_audio_out(int sample_rate)
    : step(static_cast<double>(sample_rate) / audio_output::frequency) {}

std::unique_ptr<speech_audio_out> speech_audio_out::open(int sample_rate) {
    if (sample_rate <= 0)
        return nullptr;
    std::unique_ptr<speech_audio_out> out(new speech_audio_out(sample_rate));
    out->holds_output = true;
    // Without its voice the output would take the speech and play it nowhere.
    if (audio_output::acquire() != audio_output::state::ready)
        return nullptr;
    // Mixers attach to mixers only at one rate: the voice's samples are
    // brought to it by mix_in.
    out->mixer.reset(al_create_mixer(audio_output::frequency, ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_2));
    if (!out->mixer || !al_set_mixer_postprocess_callback(out->mixer.get(), &speech_audio_out::mix_in, out.get()))
        return nullptr;
    if (!audio_output::attach_beside_effects(out->mixer.get()))
        return nullptr;
    audio_output::add_source(&speech_audio_out::playing, out.get());
    return out;
}

// Detached, the mixer is no longer pulled, so the audio thread has left
// mix_in for good before the queue goes.
speech_audio_out::~speech_audio_out() {
    audio_output::remove_source(this);
    audio_output::detach(mixer.get());
    mixer.reset();
    if (holds_output)
        audio_output::release();
}

bool speech_audio_out::usable() const { return al_is_audio_installed(); }

void speech_audio_out::play(std::vector<int16_t> mono_samples) {
    if (mono_samples.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.push_back(std::move(mono_samples));
        speaking = true;
    }
    // Not under the queue's lock: the audio thread takes it while Allegro
    // holds the mixers' locks, which opening the voice takes too.
    audio_output::wake();
}

void speech_audio_out::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    pending.clear();
    position = 0;
    speaking = false;
}

bool speech_audio_out::playing(const void* self) { return static_cast<const speech_audio_out*>(self)->speaking; }

// Linear interpolation between the voice's samples: its few kHz of speech
// keep their level, within a fraction of a decibel.
void speech_audio_out::mix_in(void* buffer, unsigned int frames, void* self) {
    auto* out = static_cast<speech_audio_out*>(self);
    auto* samples = static_cast<float*>(buffer);
    std::lock_guard<std::mutex> lock(out->mutex);
    for (unsigned int i = 0; i < frames && !out->pending.empty(); ++i) {
        const auto& utterance = out->pending.front();
        const auto at = static_cast<size_t>(out->position);
        const float frac = static_cast<float>(out->position - static_cast<double>(at));
        const float a = utterance[at];
        const float b = at + 1 < utterance.size() ? utterance[at + 1] : a;
        const float v = (a + (b - a) * frac) / 32768.0f;
        samples[2 * i] += v;
        samples[2 * i + 1] += v;
        out->position += out->step;
        while (!out->pending.empty() && out->position >= static_cast<double>(out->pending.front().size())) {
            out->position -= static_cast<double>(out->pending.front().size());
            out->pending.pop_front();
        }
    }
    if (out->pending.empty())
        out->position = 0;
    if (out->pending.empty())
        out->speaking = false;
}
