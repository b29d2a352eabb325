// speech_audio_out.cpp: utterances mixed into the output by the mixer's
// post-processing hook, which Allegro's audio thread calls for every buffer,
// so queued speech plays on without anyone polling.
#include "speech_audio_out.h"

#include "../audio/allegro_audio_handles.h"
#include "../misc/allegro_system.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

void speech_audio_out::mixer_deleter::operator()(ALLEGRO_MIXER* m) const { allegro_audio_deleter()(m); }
void speech_audio_out::voice_deleter::operator()(ALLEGRO_VOICE* v) const { allegro_audio_deleter()(v); }

std::unique_ptr<speech_audio_out> speech_audio_out::open(int sample_rate) {
    if (!ensure_allegro_system())
        return nullptr;
    if (!al_is_audio_installed() && !al_install_audio())
        return nullptr;
    std::unique_ptr<speech_audio_out> out(new speech_audio_out());
    auto rate = static_cast<unsigned int>(sample_rate);
    out->mixer.reset(al_create_mixer(rate, ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_2));
    out->voice.reset(al_create_voice(rate, ALLEGRO_AUDIO_DEPTH_INT16, ALLEGRO_CHANNEL_CONF_2));
    if (!out->mixer || !out->voice)
        return nullptr;
    if (!al_set_mixer_postprocess_callback(out->mixer.get(), &speech_audio_out::mix_in, out.get()))
        return nullptr;
    if (!al_attach_mixer_to_voice(out->mixer.get(), out->voice.get()))
        return nullptr;
    return out;
}

speech_audio_out::~speech_audio_out() {
    // The audio thread reads the queue until the voice is gone, and members
    // go in reverse order, the queue before the voice: so the voice goes here.
    voice.reset();
    mixer.reset();
}

bool speech_audio_out::usable() const { return al_is_audio_installed(); }

void speech_audio_out::play(std::vector<int16_t> mono_samples) {
    if (mono_samples.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    pending.push_back(std::move(mono_samples));
}

void speech_audio_out::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    pending.clear();
    position = 0;
}

void speech_audio_out::mix_in(void* buffer, unsigned int frames, void* self) {
    auto* out = static_cast<speech_audio_out*>(self);
    auto* samples = static_cast<float*>(buffer);
    std::lock_guard<std::mutex> lock(out->mutex);
    for (unsigned int i = 0; i < frames && !out->pending.empty(); ++i) {
        const auto& utterance = out->pending.front();
        float v = static_cast<float>(utterance[out->position]) / 32768.0f;
        samples[2 * i] += v;
        samples[2 * i + 1] += v;
        if (++out->position == utterance.size()) {
            out->pending.pop_front();
            out->position = 0;
        }
    }
}
