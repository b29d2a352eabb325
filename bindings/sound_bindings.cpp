// sound_bindings.cpp: class kiv.sound.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/sound.h"

namespace {
// The mixer may be left out, as the game's scripts do: "" is "default".
bool load_luabridge(sound* s, std::string file, bind::optional_text mixer) {
    return s->load(std::move(file), std::move(mixer));
}
bool load_later_luabridge(sound* s, std::string file, bind::optional_text mixer) {
    return s->load_later(std::move(file), std::move(mixer));
}
} // namespace

void register_sound(bind::namespace_builder& kiv) {
    kiv.begin_class<sound>("sound")
        .constructor<>()
        .method<&load_luabridge>("load")
        .method<&load_later_luabridge>("load_later")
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
