// bench_keyboard: key_pressed with no pending events. Goal: <= 1 us a call.
// Needs an X display (run it under tests/harness/kivtest.py run).
#include "game-kit/allegro_stuff/keyboard.h"

#include <chrono>
#include <cstdio>

int main() {
    if (!al_init() || !al_install_keyboard()) {
        std::puts("bench_keyboard: no keyboard driver (no display?)");
        return 0;
    }
    double best = 1e9;
    const int calls = 1000000;
    {
        keyboard kb;
        for (int round = 0; round < 5; ++round) {
            int hits = 0;
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < calls; ++i)
                hits += kb.key_pressed(ALLEGRO_KEY_SPACE) ? 1 : 0;
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (s < best)
                best = s;
            if (hits)
                std::printf("(%d presses seen)\n", hits);
        }
    }
    std::printf("key_pressed, nothing pending: %.3f us (goal <= 1 us)\n", best / calls * 1e6);
    return 0;
}
