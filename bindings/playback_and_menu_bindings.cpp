// playback_and_menu_bindings.cpp: kiv's playback, menu and tool functions, registered after the classes.
#include "script_interface.h"

#include "../game-kit/menu_helper.h"
#include "../game-kit/misc.h"
#include "../game-kit/player_settings.h"
#include "../game-kit/soundplayer.h"
#include "../game-kit/text_display.h"

// Adds free functions straight to the kiv namespace, so the chain has no class to open or close.
// It runs after the class registrations, and several of its functions work on types bound there,
// such as sound.
void register_playback_and_menu_functions(bind::namespace_builder& kiv) {
    // The cast names one exact signature of fade, which settles the choice if the name is
    // overloaded; scripts reach that form as fade_extended, while plain fade goes through an
    // adapter. change_volume is adapted too: the native call, as the menu makes it, also takes a
    // screen_reader.
    kiv.function<&menu_helper_create_menu>("create_menu")
        .function<&get_dir_children>("get_dir_children")
        .function<&generic_menu>("generic_menu")
        .function<&power_bar>("power_bar")
        .function<&direction_bar>("direction_bar")
        .function<&fade_luabridge>("fade")
        .function<static_cast<void (*)(sound*, int, int, float)>(&fade)>("fade_extended")
        .function<&soundplayer_play_sound_wait_loaded>("play_sound_wait_loaded")
        .function<&soundplayer_play_sound_wait>("play_sound_wait")
        .function<&get_cpu_name>("get_cpu_name")
        .function<&credits_luabridge>("credits")
        .function<&instructions>("instructions")
        .function<&log_luabridge>("log")
        .function<&play_sound_luabridge>("play_sound")
        .function<&learn_sounds>("learn_sounds")
        .function<&open_url>("open_url")
        .function<&hrir_test>("hrir_test")
        .function<&show_line_luabridge>("show_line")
        .function<&load_settings>("load_settings")
        .function<&get_setting>("get_setting")
        .function<&set_setting>("set_setting")
        .function<&change_volume_luabridge>("change_volume");
}
