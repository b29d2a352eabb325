// timer.cpp: the timer class.
#include "timer.h"

#include "../misc/allegro_system.h"

#include <stdexcept>

// Allegro's timer thread spins on periods far below a millisecond, and every
// later timer call then waits on it.
constexpr double shortest_period = 0.001;

timer::timer(double secs) {
    if (!(secs >= shortest_period))
        throw std::invalid_argument("timer period must be at least 0.001 seconds");
    ensure_allegro_system();
    t.reset(al_create_timer(secs));
    if (!t)
        throw std::runtime_error("could not create timer");
    al_start_timer(t.get());
}

timer::~timer() = default;

void timer::reset() { set_count(0); }

int timer::get_count() const { return static_cast<int>(al_get_timer_count(t.get())); }

void timer::set_count(int count) {
    al_stop_timer(t.get());
    al_set_timer_count(t.get(), static_cast<int64_t>(count));
    al_start_timer(t.get());
}
