// rest.h: suspending the calling thread while the sounds' fades go on.
#pragma once

// Allegro's al_rest, which needs the system installed; before that the thread
// sleeps all the same. More than 3600 seconds, or NaN, throws
// std::invalid_argument.
void rest_for(double seconds);
