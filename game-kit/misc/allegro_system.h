// allegro_system.h: installing the Allegro system on demand, for objects and
// queries that may come before the game window.
#pragma once

// Installs the system (as al_init does) unless it is installed; true when it is.
bool ensure_allegro_system();
