// bench_sound_pool: update_listener_2d on 100 live looping slots against the
// 300 bare Allegro calls (pan, gain, speed per slot) it makes, in the same
// run (goal: ratio <= 1.3); and play_2d of a cached file with 100 slots.
// Needs an audio server (run it under tests/harness/kivtest.py run).
#include "game-kit/allegro_stuff/sound_pool.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "tone_file.h"
#include <memory>
#include <vector>

namespace {
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

struct instance_deleter {
    void operator()(ALLEGRO_SAMPLE_INSTANCE* p) const { al_destroy_sample_instance(p); }
};
struct sample_deleter {
    void operator()(ALLEGRO_SAMPLE* p) const { al_destroy_sample(p); }
};
struct mixer_deleter {
    void operator()(ALLEGRO_MIXER* p) const { al_destroy_mixer(p); }
};
struct voice_deleter {
    void operator()(ALLEGRO_VOICE* p) const { al_destroy_voice(p); }
};

const int slots = 100;
const int rounds = 7;
const int updates = 2000;

// Best time of one update_listener_2d over the live pool.
double time_pool_update(sound_pool& pool) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto start = clock_type::now();
        for (int i = 0; i < updates; ++i)
            pool.update_listener_2d(i % 40 - 20, (i * 7) % 30 - 15, (i * 13) % 360);
        best = std::min(best, seconds_since(start) / updates);
    }
    return best;
}

// The same with the listener standing still: values repeat, nothing is sent.
double time_pool_update_still(sound_pool& pool) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto start = clock_type::now();
        for (int i = 0; i < updates; ++i)
            pool.update_listener_2d(3, 4, 30);
        best = std::min(best, seconds_since(start) / updates);
    }
    return best;
}

// Best time of the same 300 calls made directly on 100 playing instances.
double time_bare_calls(std::vector<std::unique_ptr<ALLEGRO_SAMPLE_INSTANCE, instance_deleter>>& instances) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto start = clock_type::now();
        for (int i = 0; i < updates; ++i) {
            float pan = float((i % 200) - 100) / 101.0f, gain = float(i % 100) / 100.0f,
                  speed = 0.9f + float(i % 20) / 100.0f;
            for (auto& in : instances) {
                al_set_sample_instance_pan(in.get(), pan);
                al_set_sample_instance_gain(in.get(), gain);
                al_set_sample_instance_speed(in.get(), speed);
            }
        }
        best = std::min(best, seconds_since(start) / updates);
    }
    return best;
}
} // namespace

int main() {
    if (!al_init() || !al_install_audio() || !al_init_acodec_addon()) {
        std::puts("bench_sound_pool: no audio driver");
        return 0;
    }
    if (!write_tone("bench_loop.wav", 2.0)) {
        std::puts("bench_sound_pool: cannot write the tone fixture");
        return 1;
    }
    {
        sound_pool pool(slots);
        for (int i = 0; i < slots; ++i) {
            if (pool.play_2d("bench_loop.wav", 0, 0, 0, i % 10 * 3 - 15, i / 10 * 3 - 15, true) != i) {
                std::puts("bench_sound_pool: the pool could not start its sounds (no voice?)");
                return 0;
            }
        }

        // The bare side: its own voice and mixer, the same sample, 100 instances playing.
        std::unique_ptr<ALLEGRO_VOICE, voice_deleter> voice(
            al_create_voice(44100, ALLEGRO_AUDIO_DEPTH_INT16, ALLEGRO_CHANNEL_CONF_2));
        std::unique_ptr<ALLEGRO_MIXER, mixer_deleter> mixer(
            al_create_mixer(44100, ALLEGRO_AUDIO_DEPTH_FLOAT32, ALLEGRO_CHANNEL_CONF_2));
        std::unique_ptr<ALLEGRO_SAMPLE, sample_deleter> sample(al_load_sample("bench_loop.wav"));
        if (!voice || !mixer || !sample || !al_attach_mixer_to_voice(mixer.get(), voice.get())) {
            std::puts("bench_sound_pool: no second voice for the bare calls");
            return 0;
        }
        std::vector<std::unique_ptr<ALLEGRO_SAMPLE_INSTANCE, instance_deleter>> instances;
        for (int i = 0; i < slots; ++i) {
            instances.emplace_back(al_create_sample_instance(sample.get()));
            al_attach_sample_instance_to_mixer(instances.back().get(), mixer.get());
            al_set_sample_instance_playmode(instances.back().get(), ALLEGRO_PLAYMODE_LOOP);
            al_set_sample_instance_gain(instances.back().get(), 0.01f);
            al_play_sample_instance(instances.back().get());
        }

        // Interleaved, so that both sides see the same machine load.
        double pool_best = 1e9, bare_best = 1e9;
        for (int pass = 0; pass < 3; ++pass) {
            pool_best = std::min(pool_best, time_pool_update(pool));
            bare_best = std::min(bare_best, time_bare_calls(instances));
        }
        std::printf("update_listener_2d, %d live looping slots: %.2f us\n", slots, pool_best * 1e6);
        std::printf("the 300 bare pan/gain/speed calls:           %.2f us\n", bare_best * 1e6);
        std::printf("ratio: %.3f (goal <= 1.3)\n", pool_best / bare_best);
        std::printf("update_listener_2d, listener standing still:  %.2f us\n", time_pool_update_still(pool) * 1e6);
        instances.clear();
        pool.destroy_all();
    }
    {
        // play_2d into a pool whose other 99 slots are live; each play's slot
        // is freed again outside the timing.
        sound_pool pool(slots);
        for (int i = 0; i < slots - 1; ++i)
            pool.play_2d("bench_loop.wav", 0, 0, 0, i % 10, i / 10, true);
        const int plays = 3000;
        double best = 1e9;
        for (int r = 0; r < rounds; ++r) {
            double total = 0;
            for (int i = 0; i < plays; ++i) {
                auto start = clock_type::now();
                int slot = pool.play_2d("bench_loop.wav", 0, 0, 0, i % 20 - 10, 5, false);
                total += seconds_since(start);
                if (slot < 0) {
                    std::puts("bench_sound_pool: play_2d found no slot");
                    return 1;
                }
                pool.destroy_sound(slot);
            }
            best = std::min(best, total / plays);
        }
        std::printf("play_2d of a cached file, %d slots (99 live): %.2f us per play\n", slots, best * 1e6);
        pool.destroy_all();
    }
    std::remove("bench_loop.wav");
    return 0;
}
