// timer_bindings.cpp: class kiv.timer.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/timer.h"

// Exposes a timer, created with one double, whose count scripts can assign as well as read.
void register_timer(bind::namespace_builder& kiv) {
    kiv.begin_class<timer>("timer")
        .constructor<double>()
        .method<&timer::reset>("reset")
        .property<&timer::get_count, &timer::set_count>("count")
        .end_class();
}
