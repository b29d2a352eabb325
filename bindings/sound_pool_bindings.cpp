// sound_pool_bindings.cpp: class kiv.sound_pool (rows arrive with the pool).
#include "script_interface.h"

void register_sound_pool(bind::namespace_builder&) {}
