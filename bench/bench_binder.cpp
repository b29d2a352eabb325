// bench_binder: one bound method call against one plain lua_CFunction call,
// both doing the same work, in the same run. Goal: ratio <= 1.6.
#include "binder/lua_binder.h"
#include "lua_engine.h"

#include <chrono>
#include <cstdio>

namespace {
struct probe {
    int value = 0;
    int add(int n) { return value += n; }
};

probe plain_probe;

int plain_add(lua_State* L) {
    plain_probe.value += static_cast<int>(luaL_checknumber(L, 1));
    lua_pushnumber(L, plain_probe.value);
    return 1;
}

double seconds_for(lua_State* L, const char* code) {
    if (luaL_loadstring(L, code) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    if (lua_pcall(L, 0, 0, 0) != 0) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        return 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main() {
    LuaEngine engine;
    lua_State* L = engine.L();
    auto g = bind::global(L);
    g.begin_namespace("bench").begin_class<probe>("probe").constructor<>().method<&probe::add>("add").end_class();
    lua_register(L, "plain_add", &plain_add);
    const int calls = 20000000;
    lua_pushnumber(L, calls);
    lua_setglobal(L, "calls");
    seconds_for(L, "p = bench.probe()");
    // Best of five, each in the same state, so both paths meet the same JIT.
    double bound = 1e9, plain = 1e9;
    for (int round = 0; round < 5; ++round) {
        double b = seconds_for(L, "local p = p for i = 1, calls do p:add(1) end");
        double c = seconds_for(L, "local f = plain_add for i = 1, calls do f(1) end");
        bound = b < bound ? b : bound;
        plain = c < plain ? c : plain;
    }
    std::printf("bound method call:   %.1f ns\n", bound / calls * 1e9);
    std::printf("plain C function:    %.1f ns\n", plain / calls * 1e9);
    std::printf("ratio bound/plain:   %.2f (goal <= 1.6)\n", bound / plain);
    return 0;
}
