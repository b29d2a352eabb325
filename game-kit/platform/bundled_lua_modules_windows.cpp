// bundled_lua_modules_windows.cpp: LuaFileSystem and LuaSocket's C parts are
// linked in, since a module DLL could not reach the LuaJIT linked into
// whichever executable loads it. Their Lua parts lie in the game folder.
#include "bundled_lua_modules.h"

#include <lua.hpp>

extern "C" {
int luaopen_lfs(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

void preload_bundled_lua_modules(lua_State* L) {
    static const luaL_Reg modules[] = {
        {"lfs", luaopen_lfs}, {"socket.core", luaopen_socket_core}, {"mime.core", luaopen_mime_core}};
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg& m : modules) {
        lua_pushcfunction(L, m.func);
        lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 2);
}
