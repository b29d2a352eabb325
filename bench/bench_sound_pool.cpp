// bench_sound_pool: the pool's frame update, update_listener_2d on 1,000
// live looping slots after a listener move (goal: <= 100 us, 0.1 us a slot),
// and with the listener standing still; and play_2d of a cached file with
// 100 slots. Needs an audio server (run it under tests/harness/kivtest.py run).
#include "game-kit/allegro_stuff/sound_pool.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tone_file.h"

namespace {
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

const int slots = 100;
const int frame_slots = 1000;
const int rounds = 7;
const int updates = 300;

// Median time of one update_listener_2d over the live pool, each after a move
// (every slot's pan, gain and pitch change), as in a frame where the player walks.
double time_pool_update(sound_pool& pool) {
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < updates; ++i) {
            auto start = clock_type::now();
            pool.update_listener_2d(i % 40 - 20, (i * 7) % 30 - 15, (i * 13) % 360);
            t.push_back(seconds_since(start));
        }
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The same with the listener standing still: values repeat, nothing is sent.
double time_pool_update_still(sound_pool& pool) {
    pool.update_listener_2d(3, 4, 30);
    auto start = clock_type::now();
    for (int i = 0; i < updates; ++i)
        pool.update_listener_2d(3, 4, 30);
    return seconds_since(start) / updates;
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
        // 1,000 looping slots spread over a 40 x 25 grid around the listener.
        sound_pool pool(frame_slots);
        for (int i = 0; i < frame_slots; ++i) {
            if (pool.play_2d("bench_loop.wav", 0, 0, 0, i % 40 - 20, i / 40 - 12, true) != i) {
                std::puts("bench_sound_pool: the pool could not start its sounds (no voice?)");
                return 0;
            }
        }
        double moved = time_pool_update(pool);
        std::printf("update_listener_2d after a move, %d live looping slots: %.1f us median, %.3f us a slot "
                    "(goal <= 100 us)\n",
                    frame_slots, moved * 1e6, moved * 1e6 / frame_slots);
        std::printf("update_listener_2d, listener standing still, %d slots:   %.1f us\n", frame_slots,
                    time_pool_update_still(pool) * 1e6);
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
