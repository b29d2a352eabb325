// rest.cpp: rest_for.
#include "rest.h"

#include "../allegro_stuff/sound.h"
#include "stop_request.h"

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
            const double step = sound::wait_step();
            const double left = end - al_get_time();
            if (left <= 0 || stop_requested())
                return;
            al_rest(std::min(left, step));
        }
    }
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
