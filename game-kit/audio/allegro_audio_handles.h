// allegro_audio_handles.h: one owner for each Allegro voice, mixer, sample and
// sample instance.
#pragma once

#include <allegro5/allegro_audio.h>

#include <memory>

// al_uninstall_audio destroys every audio object still alive; a handle
// outliving it must not be destroyed a second time.
struct allegro_audio_deleter {
    void operator()(ALLEGRO_VOICE* p) const {
        if (al_is_audio_installed())
            al_destroy_voice(p);
    }
    void operator()(ALLEGRO_MIXER* p) const {
        if (al_is_audio_installed())
            al_destroy_mixer(p);
    }
    void operator()(ALLEGRO_SAMPLE* p) const {
        if (al_is_audio_installed())
            al_destroy_sample(p);
    }
    void operator()(ALLEGRO_SAMPLE_INSTANCE* p) const {
        if (al_is_audio_installed())
            al_destroy_sample_instance(p);
    }
};

using voice_ptr = std::unique_ptr<ALLEGRO_VOICE, allegro_audio_deleter>;
using mixer_ptr = std::unique_ptr<ALLEGRO_MIXER, allegro_audio_deleter>;
using sample_ptr = std::unique_ptr<ALLEGRO_SAMPLE, allegro_audio_deleter>;
using instance_ptr = std::unique_ptr<ALLEGRO_SAMPLE_INSTANCE, allegro_audio_deleter>;
