// bundled_lua_modules.h: C modules linked into the executables rather than
// loaded by require from the search path. Where the platform's modules are
// installed as shared objects (Linux) there are none.
#pragma once

struct lua_State;

// Adds each bundled module's opener to package.preload.
void preload_bundled_lua_modules(lua_State* L);
