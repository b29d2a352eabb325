// rest.h: suspending the calling thread, for scripts.
#pragma once

// kiv.rest: Allegro's al_rest, which needs the system installed; before that
// the thread sleeps all the same.
void rest_luabridge(double seconds);
