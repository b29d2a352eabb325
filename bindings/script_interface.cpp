// script_interface.cpp: the registration routine. Each class's rows live in
// their own file beside this one; this routine fixes the order.
#include "script_interface.h"

void register_script_interface(lua_State* L, std::vector<std::string>& args, int* key_codes) {
    auto global = bind::global(L);
    auto kiv = global.begin_namespace("kiv");
    register_host_functions(kiv, args);
    register_screen_reader(kiv);
    register_sound(kiv);
    register_sound_pool(kiv);
    register_mouse(kiv);
    register_keyboard(kiv);
    register_dynamic_menu(kiv);
    register_timer(kiv);
    register_sound3d(kiv);
    register_sound_pool3d(kiv);
    register_playback_and_menu_functions(kiv);
    register_keys(kiv, key_codes);
}
