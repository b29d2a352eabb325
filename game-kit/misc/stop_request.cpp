// stop_request.cpp: the flag and the hook behind a stop request, and the
// grace after which a script that never reached its next step is cut short.
#include "stop_request.h"

#include "log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <lua.hpp>

namespace {
std::atomic<bool> asked{false};
std::atomic<lua_State*> watched{nullptr};
// Held from the decision to end the process to its end, so the scripts
// cannot be declared ended (nor the exit close the log) in between.
std::mutex ending;
bool ended = false;

// Where the script was, for an author's run. The traceback is the main
// thread's alone; the compiled place is written by the main thread and read
// by the watcher, under its lock.
std::atomic<bool> noting{false};
std::string hook_traceback;
bool traceback_taken = false;
std::mutex place_lock;
std::string script_name;
std::string compiled_place;
// A chunk may be named by any text: a place is cut to this many bytes, more
// than any path an author uses.
constexpr std::size_t place_bound = 512;

// Never copied whole: a chunk's name may be as long as its text.
std::string bounded(const char* text) {
    if (!text)
        return "?";
    std::size_t size = 0;
    while (size <= place_bound && text[size] != '\0')
        ++size;
    return size > place_bound ? std::string(text, place_bound) + "..." : std::string(text, size);
}

// Raised at every step while the stop is asked: a pcall that catches it meets
// it again at its next instruction, so it reaches the start expression. The
// first step is where the stop found the script.
void stop_hook(lua_State* L, lua_Debug*) {
    if (noting && !traceback_taken) {
        traceback_taken = true;
        luaL_traceback(L, L, "Stopped on request.", 0);
        const char* trace = lua_tostring(L, -1);
        hook_traceback = trace ? trace : "";
        lua_pop(L, 1);
    }
    luaL_error(L, "the engine was asked to stop");
}

// LuaJIT's trace handler (what, trace, function, bytecode position): at each
// trace start, the place the compiler took. Upvalue 1 is jit.util.funcinfo.
int note_trace_start(lua_State* L) {
    const char* what = lua_tostring(L, 1);
    if (!what || std::strcmp(what, "start") != 0 || !lua_isfunction(L, 3))
        return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 3);
    lua_pushvalue(L, 4);
    if (lua_pcall(L, 2, 1, 0) != 0 || !lua_istable(L, -1))
        return 0;
    lua_getfield(L, -1, "source");
    lua_getfield(L, -2, "currentline");
    lua_getfield(L, -3, "linedefined");
    const char* source = lua_tostring(L, -3);
    if (!source)
        return 0;
    // "@file" names a file, "=name" a chunk by name; any other is source text.
    std::string place = source[0] == '@' || source[0] == '=' ? bounded(source + 1) : "a chunk of text";
    place += ":" + std::to_string(lua_tointeger(L, -2)) + ", in ";
    const lua_Integer defined = lua_tointeger(L, -1);
    place += defined == 0 ? std::string("the main chunk") : "the function defined at line " + std::to_string(defined);
    std::lock_guard<std::mutex> hold(place_lock);
    compiled_place = std::move(place);
    return 0;
}

// On the watcher's thread, once the grace is over: the main thread is still
// running the script, so only the note is read.
void say_where_busy() {
    if (!noting)
        return;
    std::string where;
    {
        std::lock_guard<std::mutex> hold(place_lock);
        where = compiled_place.empty() ? "in " + script_name : "in code LuaJIT compiled, at " + compiled_place;
    }
    std::fprintf(stderr, "Stopped on request while a script was busy, %s.\n", where.c_str());
    std::fflush(stderr);
}

// A script leaving through exit() skips the engine's shutdown, but not this.
void at_exit() { scripts_ended(); }
} // namespace

void watch_for_stop(lua_State* L) {
    if (!L) {
        lua_State* old = watched.exchange(nullptr);
        if (old)
            lua_sethook(old, nullptr, 0, 0);
        return;
    }
    // Once, before any stop can be asked.
    static const bool registered = std::atexit(at_exit) == 0;
    (void)registered;
    watched = L;
}

void note_where_stopped(lua_State* L, const char* script_file) {
    {
        std::lock_guard<std::mutex> hold(place_lock);
        script_name = bounded(script_file);
        compiled_place.clear();
    }
    hook_traceback.clear();
    traceback_taken = false;
    noting = true;
    // jit.attach(note_trace_start, "trace"), where the interpreter has a JIT.
    // jit.util is opened from its preload entry, so the script's
    // package.loaded stays as the interpreter made it.
    const int top = lua_gettop(L);
    lua_getglobal(L, "jit");
    lua_getglobal(L, "package");
    if (lua_istable(L, -2) && lua_istable(L, -1)) {
        lua_getfield(L, -2, "attach");
        lua_getfield(L, -2, "preload");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "jit.util");
            lua_pushstring(L, "jit.util");
            if (lua_isfunction(L, -2) && lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) {
                lua_getfield(L, -1, "funcinfo");
                if (lua_isfunction(L, -4) && lua_isfunction(L, -1)) {
                    lua_pushvalue(L, -4);
                    lua_insert(L, -2);
                    lua_pushcclosure(L, note_trace_start, 1);
                    lua_pushstring(L, "trace");
                    lua_pcall(L, 2, 0, 0);
                }
            }
        }
    }
    lua_settop(L, top);
}

std::string stop_traceback() { return hook_traceback; }

void request_stop() {
    asked = true;
    // As the stand-alone interpreter does from its signal handler.
    if (lua_State* L = watched.load())
        lua_sethook(L, stop_hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

bool stop_requested() { return asked; }

void scripts_ended() {
    std::lock_guard<std::mutex> hold(ending);
    ended = true;
}

void end_after_stop_grace() {
    const auto asked_at = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(stop_grace_ms));
    {
        std::lock_guard<std::mutex> hold(ending);
        // The stop's usual status: the log line tells the two ends apart.
        if (!ended) {
            say_where_busy();
            log_final("Stopped on request while a script was busy.\n", 0);
        }
    }
    // The scripts are gone and the log has said so; what is left of the
    // shutdown (the sound server playing out the voices' queues takes over a
    // second) holds nothing a player would lose, so it is cut at the limit.
    std::this_thread::sleep_until(asked_at + std::chrono::milliseconds(shutdown_limit_ms));
    log_final("", 0);
}
