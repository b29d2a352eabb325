// stop_request.cpp: the flag and the hook behind a stop request, and the
// grace after which a script that never reached its next step is cut short.
#include "stop_request.h"

#include "log.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <lua.hpp>

namespace {
std::atomic<bool> asked{false};
std::atomic<lua_State*> watched{nullptr};
// Held from the decision to end the process to its end, so the scripts
// cannot be declared ended (nor the exit close the log) in between.
std::mutex ending;
bool ended = false;

// Raised at every step while the stop is asked: a pcall that catches it meets
// it again at its next instruction, so it reaches the start expression.
void stop_hook(lua_State* L, lua_Debug*) { luaL_error(L, "the engine was asked to stop"); }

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
        if (!ended)
            log_final("Stopped on request while a script was busy.\n", 0);
    }
    // The scripts are gone and the log has said so; what is left of the
    // shutdown (the sound server playing out the voices' queues takes over a
    // second) holds nothing a player would lose, so it is cut at the limit.
    std::this_thread::sleep_until(asked_at + std::chrono::milliseconds(shutdown_limit_ms));
    log_final("", 0);
}
