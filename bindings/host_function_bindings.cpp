// host_function_bindings.cpp: the host functions and variables of kiv, registered before the classes.
#include "script_interface.h"
#include "window_adapters.h"

#include "../game-kit/misc/misc.h"
#include "../game-kit/misc/rest.h"
#include "../game-kit/platform/file_writes.h"
#include "../game-kit/platform/name_lookup.h"

namespace {
std::string get_data_path_luabridge(std::string org_name, std::string app_name) {
    return user_data_path(org_name, app_name);
}
std::string get_resources_path_luabridge() { return resources_path(); }
bool copy_luabridge(std::string s) { return copy_to_clipboard(s); }
// kiv.rest: more than 3600 seconds, or NaN, is an error.
void rest_luabridge(double seconds) { rest_for(seconds); }

// kiv.replace_file: true once path holds text, else nil and why not.
bind::value_or_why<bool> replace_file_luabridge(std::string path, std::string text) {
    bind::value_or_why<bool> r;
    if (text.size() > most_replaced_bytes)
        r.why = "the text is larger than " + std::to_string(most_replaced_bytes) + " bytes";
    else
        r.ok = r.value = replace_file(path, text, r.why);
    return r;
}

// kiv.resolve_host: the addresses of a host name, or nil and why not.
bind::value_or_why<std::vector<std::string>> resolve_host_luabridge(std::string name, double seconds) {
    bind::value_or_why<std::vector<std::string>> r;
    r.value = look_up_host(name, seconds, r.why);
    r.ok = !r.value.empty();
    return r;
}
} // namespace

void register_host_functions(bind::namespace_builder& kiv, std::vector<std::string>& args) {
    kiv.function<&get_data_path_luabridge>("get_data_path")
        .function<&get_resources_path_luabridge>("get_resources_path")
        .function<&copy_luabridge>("copy_to_clipboard")
        .variable("arg", &args, true)
        .function<&game_window_luabridge>("game_window")
        .function<&rest_luabridge>("rest")
        .function<&replace_file_luabridge>("replace_file")
        .function<&resolve_host_luabridge>("resolve_host");
}
