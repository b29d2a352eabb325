// script_interface.h: registration of the `kiv` namespace, top to bottom in
// the order scripts see it documented: first block, classes, second block, keys.
#pragma once

#include "../binder/lua_binder.h"

#include <string>
#include <vector>

// args and key_codes must outlive the script state.
void register_script_interface(lua_State* L, std::vector<std::string>& args, int* key_codes);

// One function per table; each file holds its rows, one line per script name.
void register_host_functions(bind::namespace_builder& kiv, std::vector<std::string>& args);
void register_screen_reader(bind::namespace_builder& kiv);
void register_sound(bind::namespace_builder& kiv);
void register_sound_pool(bind::namespace_builder& kiv);
void register_mouse(bind::namespace_builder& kiv);
void register_keyboard(bind::namespace_builder& kiv);
void register_dynamic_menu(bind::namespace_builder& kiv);
void register_timer(bind::namespace_builder& kiv);
void register_sound3d(bind::namespace_builder& kiv);
void register_sound_pool3d(bind::namespace_builder& kiv);
void register_playback_and_menu_functions(bind::namespace_builder& kiv);
void register_keys(bind::namespace_builder& kiv, int* key_codes);
