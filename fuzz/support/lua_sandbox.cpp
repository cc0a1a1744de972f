// Every Lua state of a fuzz program opens its libraries through here (the
// link wraps luaL_openlibs): a mutated script must not write files, start
// programs or end the process on the machine that fuzzes it.
#include <initializer_list>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

void __real_luaL_openlibs(lua_State* state);

void __wrap_luaL_openlibs(lua_State* state) {
    __real_luaL_openlibs(state);
    for (const char* name : {"os", "io", "debug", "package", "require", "dofile", "loadfile", "module"}) {
        lua_pushnil(state);
        lua_setglobal(state, name);
    }
}
}
