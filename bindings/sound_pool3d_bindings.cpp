// sound_pool3d_bindings.cpp: class kiv.sound_pool3d.
#include "script_interface.h"

#include "../game-kit/sound3d/sound_pool3d.h"

namespace {
// The name may be left out, as for sound3d: "" only switches HRTF.
bool set_hrtf_luabridge(sound_pool3d* p, bool on, bind::optional_text name) { return p->set_hrtf(on, std::move(name)); }
} // namespace

void register_sound_pool3d(bind::namespace_builder& kiv) {
    kiv.begin_class<sound_pool3d>("sound_pool3d")
        .constructor<int>()
        .method<&sound_pool3d::play_sound>("play_sound")
        .method<&sound_pool3d::stop_sound>("stop_sound")
        .method<&sound_pool3d::set_sound_position>("set_sound_position")
        .method<&sound_pool3d::set_listener_ori>("set_listener_ori")
        .method<&sound_pool3d::stop_all>("stop_all")
        .method<&set_hrtf_luabridge>("set_hrtf")
        .method<&sound_pool3d::set_listener_position>("set_listener_position")
        .end_class();
}
