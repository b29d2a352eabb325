// rest.cpp: kiv.rest.
#include "rest.h"

#include <allegro5/allegro.h>

#include <chrono>
#include <thread>

void rest_luabridge(double seconds) {
    if (al_is_system_installed()) {
        al_rest(seconds);
        return;
    }
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
