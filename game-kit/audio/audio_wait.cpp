// audio_wait.cpp: the wait step: its clients, then the output's rest.
#include "audio_wait.h"

#include "audio_output.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <vector>

namespace {
// How often the wait looks whether the output may rest. A menu wakes this
// often with nothing to do.
constexpr double output_check_seconds = 0.25;

std::vector<wait_client> clients;
double next_output_check = 0;
} // namespace

void add_wait_client(wait_client step) {
    if (step && std::find(clients.begin(), clients.end(), step) == clients.end())
        clients.push_back(step);
}

// Keys pressed meanwhile wait in their queues; nothing here runs a script.
double audio_wait_step() {
    double next = output_check_seconds;
    for (wait_client step : clients)
        next = std::min(next, step());
    if (!al_is_system_installed())
        return output_check_seconds;
    const double now = al_get_time();
    if (now >= next_output_check) {
        next_output_check = now + output_check_seconds;
        audio_output::rest_if_quiet(now);
    }
    return next;
}
