// engine_host.cpp: start-up and shutdown in their fixed order.
#include "engine_host.h"

#include "bindings/key_codes.h"
#include "bindings/script_interface.h"
#include "bindings/window_adapters.h"
#include "game-kit/misc/debug_messages.h"
#include "game-kit/misc/log.h"
#include "game-kit/misc/stop_request.h"
#include "game-kit/platform/command_line.h"
#include "game-kit/platform/user_data_folder.h"
#include "lua_engine.h"
#include "start_game.h"

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
// The front end asks for the switch by package.loaded.kiv_debug, which no
// file on a search path can stand in for: with it, a mini-game is read again
// at every Play, so an author hears an edit without leaving the game.
void tell_front_end_debug(lua_State* L, bool on) {
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "loaded");
        if (lua_istable(L, -1)) {
            lua_pushboolean(L, on);
            lua_setfield(L, -2, "kiv_debug");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}
} // namespace

int run_engine(int argc, char** argv, const char* script_file) {
    forget_unusable_data_home();
    auto engine = std::make_unique<LuaEngine>();
    std::vector<std::string> args = program_arguments(argc, argv);
    // An author running a file always sees what failed; a player only when asked.
    set_debug_messages(script_file ||
                       std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--debug") != args.end());
    int key_codes[key_code_names.size()];
    for (std::size_t k = 0; k < key_code_names.size(); ++k)
        key_codes[k] = key_code_names[k].code;
    register_script_interface(engine->L(), args, key_codes);
    tell_front_end_debug(engine->L(), debug_messages());
    log_open("errors.log");
    watch_for_stop(engine->L());
    if (script_file)
        note_where_stopped(engine->L(), script_file);
    install_stop_signals();
    int status = 0;
    if (script_file)
        status = engine->ExecuteFile(script_file) || stop_requested() ? 0 : 1;
    else
        engine->ExecuteString(start_game_code.c_str());
    watch_for_stop(nullptr);
    // Closing the state destroys every script-owned object while Allegro is
    // still installed; only then does the shutdown take Allegro down.
    engine.reset();
    scripts_ended();
    end_game_luabridge();
    return status;
}
