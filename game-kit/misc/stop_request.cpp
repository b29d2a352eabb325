// stop_request.cpp: the flag and the hook behind a stop request.
#include "stop_request.h"

#include <atomic>

#include <lua.hpp>

namespace {
std::atomic<bool> asked{false};
std::atomic<lua_State*> watched{nullptr};

// Raised at every step while the stop is asked: a pcall that catches it meets
// it again at its next instruction, so it reaches the start expression.
void stop_hook(lua_State* L, lua_Debug*) { luaL_error(L, "the engine was asked to stop"); }
} // namespace

void watch_for_stop(lua_State* L) {
    if (!L) {
        lua_State* old = watched.exchange(nullptr);
        if (old)
            lua_sethook(old, nullptr, 0, 0);
        return;
    }
    watched = L;
}

void request_stop() {
    asked = true;
    // As the stand-alone interpreter does from its signal handler.
    if (lua_State* L = watched.load())
        lua_sethook(L, stop_hook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

bool stop_requested() { return asked; }
