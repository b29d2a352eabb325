// allegro_system.cpp: on-demand installation of the Allegro system.
#include "allegro_system.h"

#include <allegro5/allegro.h>

bool ensure_allegro_system() {
    if (al_is_system_installed())
        return true;
    return al_init();
}
