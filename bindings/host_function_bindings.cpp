// host_function_bindings.cpp: the host functions and variables of kiv, registered before the classes.
#include "script_interface.h"

#include "../game-kit/misc.h"
#include "../game-kit/rest.h"

void register_host_functions(bind::namespace_builder& kiv, std::vector<std::string>& args) {
    kiv.function<&get_data_path_luabridge>("get_data_path")
        .function<&get_resources_path_luabridge>("get_resources_path")
        .function<&copy_luabridge>("copy_to_clipboard")
        .variable("arg", &args, true)
        .function<&game_window_luabridge>("game_window")
        .function<&rest_luabridge>("rest");
}
