// lua_binder.h: the project's binding layer between C++ and the script state.
//
// It only converts and checks at the boundary; it knows nothing of sounds or
// menus. Registration reads like a table, one line per script name:
//
//   bind::global(L)
//       .begin_namespace("kiv")
//           .function<&log_luabridge>("log")
//           .begin_class<sound>("sound")
//               .constructor<>()
//               .method<&sound::load>("load")
//               .property<&sound::get_pan, &sound::set_pan_noreturn>("pan")
//               .property<&sound::is_playing>("playing")
//               .data<&sound_pool::max_distance>("max_distance")
//           .end_class();
//
// Conventions kept at the boundary:
// - a number given for text arrives as its text; any other value is
//   "string expected, got %s", nil and none too unless the parameter is a
//   bind::optional_text, which takes them as "";
// - any value converts to bool (only nil and false are false);
// - ints accept numbers and numeric strings, the fraction is cut; a number
//   the type cannot hold is "number has no integer representation";
// - a list of strings is a table ("#%d argument must be a table" otherwise)
//   of texts ("string expected in the list, got %s at [%s]" otherwise);
// - an object argument of the wrong type is "%s expected, got %s"; nil is
//   refused for arguments, accepted (as null) by pointer-valued data fields;
// - assigning to a read-only or unknown member is "No writable member '%s'";
//   to a read-only namespace variable "'%s' is read-only";
// - these errors name the function or property as the script wrote it and
//   count arguments as the script does: "bad argument #1 to 'timer' (...)",
//   "calling 'load' on bad self (...)", "bad value for 'pan' (...)";
// - a function returning bind::value_or_why gives the value, or nil and why;
// - a C++ exception leaving a bound function becomes a script error with its
//   text after the script name (LuaJIT would otherwise report only
//   "C++ exception").
//
// A pointer-valued data field keeps the script object it was given alive for
// as long as it points to it; reading it gives that same object back.
//
// Objects made by constructors live inside their userdata and are destroyed by
// __gc; objects pushed with push_pointer belong to the engine and are never
// destroyed from here.
#pragma once

#include "binder_calls.h"
#include "binder_values.h"

namespace bind {

// Pushes an engine-owned object: scripts may use it but never destroy it.
template <class C> void push_pointer(lua_State* L, C* p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    auto* h = static_cast<detail::object_header*>(lua_newuserdata(L, sizeof(detail::object_header)));
    h->magic = detail::object_magic;
    h->owned = false;
    h->alive = true;
    h->type = &detail::class_info<C>::registry_key;
    h->ptr = p;
    lua_pushlightuserdata(L, &detail::class_info<C>::registry_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_setmetatable(L, -2);
}

namespace detail {
template <class C> std::enable_if_t<std::is_class_v<C>> push(lua_State* L, C* p) {
    push_pointer<std::remove_const_t<C>>(L, const_cast<std::remove_const_t<C>*>(p));
}
} // namespace detail

class namespace_builder;

template <class C> class class_builder {
  public:
    class_builder(lua_State* L, namespace_builder& parent, const char* name);

    template <class... A> class_builder& constructor() {
        push_class_table(); // class
        lua_newtable(L);    // class, mt
        detail::push_site_closure(L, &detail::constructor_thunk<C, A...>, detail::class_info<C>::name, 1);
        lua_setfield(L, -2, "__call");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
        return *this;
    }

    template <auto F> class_builder& method(const char* name) {
        add_to(methods_ref, name, &detail::method_thunk<C, F>, 1);
        return *this;
    }

    // Read-write property from a getter and a setter, or read-only from a getter.
    template <auto Get, auto Set = nullptr> class_builder& property(const char* name) {
        add_to(getters_ref, name, &detail::method_thunk<C, Get>, 1);
        if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>)
            add_to(setters_ref, name, &detail::setter_thunk<C, Set>, detail::site_value);
        return *this;
    }

    // Property backed by a data field of the object.
    template <auto M> class_builder& data(const char* name, bool writable = true) {
        add_to(getters_ref, name, &detail::data_get_thunk<C, M>, 1);
        if (writable)
            add_to(setters_ref, name, &detail::data_set_thunk<C, M>, detail::site_value);
        return *this;
    }

    namespace_builder& end_class();

  private:
    void push_class_table() { lua_rawgeti(L, LUA_REGISTRYINDEX, class_ref); }
    void add_to(int ref, const char* name, lua_CFunction f, int hidden) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        detail::push_site_closure(L, f, name, hidden);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }

    lua_State* L;
    namespace_builder& parent;
    int class_ref = LUA_NOREF;
    int methods_ref = LUA_NOREF;
    int getters_ref = LUA_NOREF;
    int setters_ref = LUA_NOREF;
};

class namespace_builder {
  public:
    namespace_builder(lua_State* L, int table_ref) : L(L), table_ref(table_ref) {}

    // A nested namespace table, made on first use.
    namespace_builder begin_namespace(const char* name) {
        push_table();
        lua_getfield(L, -1, name);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            make_namespace(L, -1);
            lua_pushvalue(L, -1);
            lua_rawset_field(-3, name);
        }
        int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
        return namespace_builder(L, ref);
    }

    template <auto F> namespace_builder& function(const char* name) {
        push_table();
        detail::push_site_closure(L, &detail::free_thunk<F>, name, 0);
        lua_rawset_field(-2, name);
        lua_pop(L, 1);
        return *this;
    }

    // A variable kept at `value`, which must outlive the state; assigning to a
    // variable that is not writable raises "'name' is read-only".
    template <class T> namespace_builder& variable(const char* name, T* value, bool writable) {
        push_meta_table("__getters");
        lua_pushstring(L, name);
        lua_pushinteger(L, detail::site_value);
        lua_pushlightuserdata(L, value);
        lua_pushcclosure(L, &variable_get<T>, 3);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
        push_meta_table("__setters");
        if (writable) {
            lua_pushstring(L, name);
            lua_pushinteger(L, detail::site_value);
            lua_pushlightuserdata(L, value);
            lua_pushcclosure(L, &variable_set<T>, 3);
        } else {
            lua_pushstring(L, name);
            lua_pushcclosure(L, &detail::read_only_variable, 1);
        }
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
        return *this;
    }

    template <class C> class_builder<C> begin_class(const char* name) { return class_builder<C>(L, *this, name); }

    void push_table() { lua_rawgeti(L, LUA_REGISTRYINDEX, table_ref); }

    // Gives a table the namespace metatable: variables, and the write guard.
    static void make_namespace(lua_State* L, int idx) {
        int t = lua_gettop(L) + idx + 1;
        lua_newtable(L); // mt
        lua_newtable(L);
        lua_setfield(L, -2, "__getters");
        lua_newtable(L);
        lua_setfield(L, -2, "__setters");
        detail::push_chunk(L, detail::namespace_index_source, "=namespace");
        lua_getfield(L, -2, "__getters");
        lua_getfield(L, -3, "__setters");
        lua_pushcfunction(L, &detail::no_writable_key);
        lua_call(L, 3, 2);
        lua_setfield(L, -3, "__newindex");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, t);
    }

  private:
    template <class T> static int variable_get(lua_State* L) {
        auto* v = static_cast<T*>(lua_touserdata(L, lua_upvalueindex(3)));
        detail::push(L, *v);
        return 1;
    }
    template <class T> static int variable_set(lua_State* L) {
        auto* v = static_cast<T*>(lua_touserdata(L, lua_upvalueindex(3)));
        *v = detail::arg<T>::get(L, 1);
        return 0;
    }

    void lua_rawset_field(int idx, const char* name) {
        // stack: ..., table at idx, value on top
        int t = lua_gettop(L) + idx + 1;
        lua_pushstring(L, name);
        lua_insert(L, -2);
        lua_rawset(L, t);
    }

    void push_meta_table(const char* field) {
        push_table();
        lua_getmetatable(L, -1);
        lua_getfield(L, -1, field);
        lua_replace(L, -3);
        lua_pop(L, 1);
    }

    lua_State* L;
    int table_ref;
};

template <class C>
class_builder<C>::class_builder(lua_State* L, namespace_builder& parent, const char* name) : L(L), parent(parent) {
    detail::class_info<C>::name = name;
    // The script-visible class table: kiv.<name>, called to construct.
    parent.push_table();
    lua_newtable(L);
    lua_pushvalue(L, -1);
    class_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // The objects' metatable, kept in the registry under the class's key.
    lua_newtable(L);
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__type");
    lua_pushcfunction(L, &detail::gc_thunk<C>);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, "engine object");
    lua_setfield(L, -2, "__metatable");
    lua_newtable(L);
    lua_pushvalue(L, -1);
    methods_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    getters_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    setters_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // stack: mt, methods, getters, setters
    detail::push_chunk(L, detail::object_index_source, "=object");
    lua_insert(L, -4);
    lua_pushcfunction(L, &detail::no_writable_key);
    lua_call(L, 4, 2); // mt, index, newindex
    lua_setfield(L, -3, "__newindex");
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, &detail::class_info<C>::registry_key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

template <class C> namespace_builder& class_builder<C>::end_class() {
    luaL_unref(L, LUA_REGISTRYINDEX, class_ref);
    luaL_unref(L, LUA_REGISTRYINDEX, methods_ref);
    luaL_unref(L, LUA_REGISTRYINDEX, getters_ref);
    luaL_unref(L, LUA_REGISTRYINDEX, setters_ref);
    return parent;
}

// The global table as a namespace; also installs the panic handler that turns
// errors outside protected calls into bind::lua_exception.
class global_namespace : public namespace_builder {
  public:
    explicit global_namespace(lua_State* L) : namespace_builder(L, global_ref(L)) {}

  private:
    static int global_ref(lua_State* L) {
        lua_atpanic(L, &panic);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    static int panic(lua_State* L) {
        const char* m = lua_tostring(L, -1);
        throw lua_exception(m ? m : "unprotected error in script state");
    }
};

inline global_namespace global(lua_State* L) { return global_namespace(L); }

} // namespace bind
