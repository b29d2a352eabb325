// sound3d_bindings.cpp: class kiv.sound3d.
#include "script_interface.h"

#include "../game-kit/sound3d/sound3d.h"

namespace {
// The class-wide operations as methods of any object.
bool set_listener_ori_luabridge(sound3d*, int x, int y, int z, int w, int a, int b) {
    return sound3d::set_listener_ori(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                     static_cast<float>(w), static_cast<float>(a), static_cast<float>(b));
}
bool set_listener_coords_luabridge(sound3d*, int x, int y, int z) {
    return sound3d::set_listener_coords(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
// The name may be left out: "" only switches HRTF.
bool set_hrtf_luabridge(sound3d*, bool on, bind::optional_text name) { return sound3d::set_hrtf(on, std::move(name)); }
} // namespace

// Exposes a single positioned sound to scripts, with playback and placement as methods and its
// state as properties.
void register_sound3d(bind::namespace_builder& kiv) {
    // loops is the one property with a setter; paused, playing and active change only through the
    // object's own behaviour. The listener and HRTF rows use free adapters, where sound_pool3d
    // binds its own members.
    kiv.begin_class<sound3d>("sound3d")
        .constructor<>()
        .method<&sound3d::play>("play")
        .method<&sound3d::stop>("stop")
        .method<&sound3d::pause>("pause")
        .method<&sound3d::set_coords>("set_coords")
        .property<&sound3d::get_paused>("paused")
        .property<&sound3d::get_playing>("playing")
        .property<&sound3d::is_active>("active")
        .method<&sound3d::load>("load")
        .method<&set_listener_ori_luabridge>("set_listener_ori")
        .method<&set_listener_coords_luabridge>("set_listener_coords")
        .property<&sound3d::get_loops, &sound3d::set_loops_noreturn>("loops")
        .method<&sound3d::set_velocity>("set_velocity")
        .method<&sound3d::set_direction>("set_direction")
        .method<&set_hrtf_luabridge>("set_hrtf")
        .end_class();
}
