// lua_engine.cpp: creating, running and closing the script state.
#include "lua_engine.h"

#include "game-kit/bundled_lua_modules.h"
#include "game-kit/log.h"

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
    // Loading only compiles: the chunk lands on the stack as a function, which the call then
    // consumes. A failure in either step leaves one error value on top, so both share one report.
    // With LUA_MULTRET the results stay on the stack for the caller.
    int state = luaL_loadstring(m_L, expression);
    if (state == 0)
        state = lua_pcall(m_L, 0, LUA_MULTRET, 0);
    report_errors(state != 0 ? 1 : 0);
}

void LuaEngine::ExecuteFile(const char* file) {
    if (!file)
        return;
    int state = luaL_loadfile(m_L, file);
    if (state == 0)
        state = lua_pcall(m_L, 0, LUA_MULTRET, 0);
    report_errors(state != 0 ? 1 : 0);
}

void LuaEngine::report_errors(int state) {
    if (state == 0)
        return;
    // An error value without a text form (error({})) still gives its line.
    const char* text = lua_tostring(m_L, -1);
    std::string line = "ERR: ";
    if (text)
        line += text;
    line += "\n";
    log(line);
    // The text belongs to the Lua value, so it is copied into the line before the pop gives that
    // value up to the collector.
    lua_pop(m_L, 1);
}
