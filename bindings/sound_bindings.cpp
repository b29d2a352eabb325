// sound_bindings.cpp: class kiv.sound.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/sound.h"

// Exposes a single sound to scripts, with loading and playback as methods and its settings and
// state as properties.
void register_sound(bind::namespace_builder& kiv) {
    // pan, gain, pitch and loops use the _noreturn setters: a Lua assignment is a statement, so it
    // could not hand a result back. playing, paused and active have getters only.
    kiv.begin_class<sound>("sound")
        .constructor<>()
        .method<&sound::load>("load")
        .method<&sound::load_later>("load_later")
        .property<&sound::get_pan, &sound::set_pan_noreturn>("pan")
        .property<&sound::get_gain, &sound::set_gain_noreturn>("gain")
        .property<&sound::get_pitch, &sound::set_pitch_noreturn>("pitch")
        .property<&sound::get_loop, &sound::set_loop_noreturn>("loops")
        .method<&sound::play>("play")
        .property<&sound::is_playing>("playing")
        .method<&sound::pause>("pause")
        .property<&sound::get_paused>("paused")
        .property<&sound::get_active>("active")
        .method<&sound::stop>("stop")
        .method<&sound::fade_out>("fade_out")
        .method<&sound::preload>("preload")
        .end_class();
}
