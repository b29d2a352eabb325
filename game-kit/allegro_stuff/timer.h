// timer.h: a tick counter over one Allegro timer; it counts from construction.
#pragma once

#include <allegro5/allegro.h>

#include <memory>

class timer {
  public:
    explicit timer(double secs); // throws std::invalid_argument below 0.001 s
    ~timer();
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;

    void reset();          // count 0, the period restarts now
    int get_count() const; // narrowed from Allegro's 64-bit counter
    void set_count(int count);

  private:
    struct timer_deleter {
        void operator()(ALLEGRO_TIMER* t) const { al_destroy_timer(t); }
    };
    std::unique_ptr<ALLEGRO_TIMER, timer_deleter> t;
};
