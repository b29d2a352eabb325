// bundled_lua_modules_linux.cpp: LuaFileSystem and LuaSocket are Debian's
// shared modules, found by require on package.cpath.
#include "bundled_lua_modules.h"

void preload_bundled_lua_modules(lua_State*) {}
