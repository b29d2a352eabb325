// lua_engine.cpp: creating, running and closing the script state.
#include "lua_engine.h"

#include "game-kit/misc/log.h"
#include "game-kit/misc/stop_request.h"
#include "game-kit/platform/bundled_lua_modules.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include <lua.hpp>

LuaEngine::LuaEngine() : m_L(luaL_newstate()) {
    if (!m_L)
        throw std::bad_alloc();
    luaL_openlibs(m_L);
    preload_bundled_lua_modules(m_L);
}

LuaEngine::~LuaEngine() { lua_close(m_L); }

void LuaEngine::ExecuteString(const char* expression) {
    if (!expression) {
        std::fputs("ERR: null expression passed to script engine!\n", stderr);
        return;
    }
    int state = luaL_loadstring(m_L, expression);
    if (state == 0)
        state = lua_pcall(m_L, 0, LUA_MULTRET, 0);
    report_errors(state != 0 ? 1 : 0);
}

namespace {

const char* const traceback_key = "kiv.traceback";

// The message handler: the error itself goes on unchanged (it makes the
// "ERR: " line); its traceback is kept aside, taken where the error was raised.
int keep_traceback(lua_State* L) {
    const char* text = lua_tostring(L, 1);
    luaL_traceback(L, L, text ? text : "(an error value that is not text)", 1);
    lua_setfield(L, LUA_REGISTRYINDEX, traceback_key);
    lua_settop(L, 1);
    return 1;
}

} // namespace

bool LuaEngine::ExecuteFile(const char* file) {
    if (!file)
        return false;
    lua_pushnil(m_L);
    lua_setfield(m_L, LUA_REGISTRYINDEX, traceback_key);
    int state = luaL_loadfile(m_L, file);
    if (state == 0) {
        lua_pushcfunction(m_L, keep_traceback);
        lua_insert(m_L, -2);
        const int handler = lua_gettop(m_L) - 1;
        state = lua_pcall(m_L, 0, LUA_MULTRET, handler);
        lua_remove(m_L, handler);
    }
    if (state == 0)
        return true;
    lua_getfield(m_L, LUA_REGISTRYINDEX, traceback_key);
    const char* trace = lua_tostring(m_L, -1);
    const char* text = lua_tostring(m_L, -2);
    // A file that does not load has no traceback: its message names file and line.
    if (!stop_requested())
        std::fprintf(stderr, "%s\n", trace ? trace : (text ? text : "(an error value that is not text)"));
    std::fflush(stderr);
    lua_pop(m_L, 1);
    report_errors(1);
    return false;
}

void LuaEngine::report_errors(int state) {
    if (state == 0)
        return;
    // Asked to stop, the script ends by the stop's own error: no script fault.
    if (stop_requested()) {
        log("Stopped on request.\n");
        lua_pop(m_L, 1);
        return;
    }
    // An error value without a text form (error({})) still gives its line.
    const char* text = lua_tostring(m_L, -1);
    std::string line = "ERR: ";
    if (text)
        line += text;
    line += "\n";
    log(line);
    lua_pop(m_L, 1);
}
