// sound_pool_bindings.cpp: class kiv.sound_pool.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/sound_pool.h"

// Exposes a pool of sounds to scripts, created with one integer. Playing, moving the listener,
// moving a sound and changing its range each come in one, two and three dimensions, and stationary
// sounds have play calls of their own. Other calls pause, resume or destroy either one sound or
// the whole pool.
void register_sound_pool(bind::namespace_builder& kiv) {
    // Each dimension has its own name instead of an overload, so a member pointer needs no cast to
    // pick one. The word extended comes last in play_stationary_extended but before the dimension
    // in play_extended_2d; scripts depend on these exact spellings. sound_is_active and
    // sound_is_playing are methods, unlike the matching properties of sound, so scripts must call
    // them. The data rows bind plain fields, so no pool method runs when one is accessed.
    kiv.begin_class<sound_pool>("sound_pool")
        .constructor<int>()
        .method<&sound_pool::play_stationary>("play_stationary")
        .method<&sound_pool::play_stationary_extended>("play_stationary_extended")
        .method<&sound_pool::play_1d>("play_1d")
        .method<&sound_pool::play_extended_1d>("play_extended_1d")
        .method<&sound_pool::play_2d>("play_2d")
        .method<&sound_pool::play_extended_2d>("play_extended_2d")
        .method<&sound_pool::play_3d>("play_3d")
        .method<&sound_pool::play_extended_3d>("play_extended_3d")
        .method<&sound_pool::sound_is_active>("sound_is_active")
        .method<&sound_pool::sound_is_playing>("sound_is_playing")
        .method<&sound_pool::pause_sound>("pause_sound")
        .method<&sound_pool::resume_sound>("resume_sound")
        .method<&sound_pool::pause_all>("pause_all")
        .method<&sound_pool::resume_all>("resume_all")
        .method<&sound_pool::update_listener_1d>("update_listener_1d")
        .method<&sound_pool::update_listener_2d>("update_listener_2d")
        .method<&sound_pool::update_listener_3d>("update_listener_3d")
        .method<&sound_pool::update_sound_1d>("update_sound_1d")
        .method<&sound_pool::update_sound_2d>("update_sound_2d")
        .method<&sound_pool::update_sound_3d>("update_sound_3d")
        .method<&sound_pool::update_sound_start_values>("update_sound_start_values")
        .method<&sound_pool::update_sound_range_1d>("update_sound_range_1d")
        .method<&sound_pool::update_sound_range_2d>("update_sound_range_2d")
        .method<&sound_pool::update_sound_range_3d>("update_sound_range_3d")
        .method<&sound_pool::destroy_all>("destroy_all")
        .method<&sound_pool::destroy_sound>("destroy_sound")
        .data<&sound_pool::max_distance>("max_distance")
        .data<&sound_pool::pan_step>("pan_step")
        .data<&sound_pool::volume_step>("volume_step")
        .data<&sound_pool::behind_pitch_decrease>("behind_pitch_decrease")
        .data<&sound_pool::behind_volume_decrease>("behind_volume_decrease")
        .data<&sound_pool::above_pitch>("above_pitch")
        .end_class();
}
