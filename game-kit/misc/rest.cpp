// rest.cpp: rest_for.
#include "rest.h"

#include "../audio/audio_wait.h"
#include "window_close.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

// A script's rest longer than an hour, or of no length at all (NaN, infinity),
// is a mistake that would hang the game: it is refused.
constexpr double longest_rest_seconds = 3600;

void rest_for(double seconds) {
    if (!(seconds <= longest_rest_seconds))
        throw std::invalid_argument("seconds must be a number of at most 3600");
    if (al_is_system_installed()) {
        // The sounds' fades move on and their output may rest while the
        // script sleeps.
        const double end = al_get_time() + seconds;
        for (;;) {
            const double step = audio_wait_step();
            const double left = end - al_get_time();
            if (left <= 0 || stop_or_close_requested())
                return;
            al_rest(std::min(left, step));
        }
    }
    // Before any window: in short steps too, so a stop is seen within the
    // grace it is given.
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        const auto left = end - clock::now();
        if (left <= clock::duration::zero() || stop_or_close_requested())
            return;
        std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(10)));
    }
}
