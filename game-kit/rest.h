// rest.h: suspending the calling thread, for scripts.
#pragma once

// kiv.rest: Allegro's al_rest, which needs the system installed; before that
// the thread sleeps all the same. More than 3600 seconds, or NaN, throws
// std::invalid_argument.
void rest_luabridge(double seconds);
