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
    // Loading only compiles: the chunk lands on the stack as a function, which the call then
    // consumes. A failure in either step leaves one error value on top, so both share one report.
    // With LUA_MULTRET the results stay on the stack for the caller.
    int state = luaL_loadstring(m_L, expression);
    if (state == 0)
        state = lua_pcall(m_L, 0, LUA_MULTRET, 0);
    report_errors(state != 0 ? 1 : 0);
}

namespace {

const char* const traceback_key = "kiv.traceback";

// An error's text as a line holds it: at most this many bytes (never cut
// inside a UTF-8 sequence), then its full length. Any real message fits many
// times over; of data that got into an error, its start tells what it was,
// and a huge one is never copied whole. The front end cuts a mini-game's
// error to the same bound.
constexpr std::size_t error_text_bound = 4096;

std::string bounded_error_text(const char* text, std::size_t size) {
    if (size <= error_text_bound)
        return std::string(text, size);
    std::size_t at = error_text_bound;
    while (at > error_text_bound - 3 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return std::string(text, at) + "... [cut: " + std::to_string(size) + " bytes in all]";
}

// The message handler: the error itself goes on unchanged (it makes the
// "ERR: " line); its traceback is kept aside, taken where the error was raised.
int keep_traceback(lua_State* L) {
    std::size_t size = 0;
    const char* text = lua_tolstring(L, 1, &size);
    const std::string message = text ? bounded_error_text(text, size) : "(an error value that is not text)";
    luaL_traceback(L, L, message.c_str(), 1);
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
    std::size_t size = 0;
    const char* text = lua_tolstring(m_L, -2, &size);
    // A file that does not load has no traceback: its message names file and
    // line. A stop is no fault: where it found the script is said instead.
    if (!stop_requested()) {
        const std::string shown = trace  ? trace
                                  : text ? bounded_error_text(text, size)
                                         : "(an error value that is not text)";
        std::fprintf(stderr, "%s\n", shown.c_str());
    } else {
        const std::string where = stop_traceback();
        if (!where.empty())
            std::fprintf(stderr, "%s\n", where.c_str());
    }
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
    std::size_t size = 0;
    const char* text = lua_tolstring(m_L, -1, &size);
    std::string line = "ERR: ";
    if (text)
        line += bounded_error_text(text, size);
    line += "\n";
    log(line);
    lua_pop(m_L, 1);
}
