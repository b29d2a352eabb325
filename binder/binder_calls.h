// binder_calls.h: the C functions the script state calls for each bound
// function, method, property, constructor and collector. Included by
// lua_binder.h; not meant to be used on its own.
#pragma once

#include "binder_values.h"

namespace bind {
namespace detail {

template <class F> struct signature;
template <class R, class... A> struct signature<R (*)(A...)> {
    using result = R;
    using args = std::tuple<A...>;
    using self = void;
    static constexpr bool is_member = false;
};
template <class R, class C, class... A> struct signature<R (C::*)(A...)> {
    using result = R;
    using args = std::tuple<A...>;
    using self = C;
    static constexpr bool is_member = true;
};
template <class R, class C, class... A> struct signature<R (C::*)(A...) const> {
    using result = R;
    using args = std::tuple<A...>;
    using self = const C;
    static constexpr bool is_member = true;
};

template <class... A, std::size_t... I>
std::tuple<plain_t<A>...> read_args([[maybe_unused]] lua_State* L, [[maybe_unused]] int first,
                                    std::index_sequence<I...>) {
    // Braced init evaluates left to right, so errors name the first bad argument.
    return std::tuple<plain_t<A>...>{arg<plain_t<A>>::get(L, first + static_cast<int>(I))...};
}

template <class R, class Call> int call_and_push(lua_State* L, Call&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        return 0;
    } else if constexpr (is_value_or_why<R>::value) {
        R r = call();
        if (r.ok) {
            push(L, r.value);
            return 1;
        }
        lua_pushnil(L);
        push(L, r.why);
        return 2;
    } else {
        push(L, call());
        return 1;
    }
}

// Runs body; a C++ exception becomes a script error once the handler is left.
template <class Body> int guarded(lua_State* L, Body&& body) {
    char message[512];
    message[0] = '\0';
    try {
        return body();
    } catch (const std::exception& e) {
        std::strncpy(message, e.what(), sizeof message - 1);
        message[sizeof message - 1] = '\0';
    }
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    if (name)
        return luaL_error(L, "%s: %s", name, message);
    return luaL_error(L, "%s", message);
}

template <class Tuple> struct reader;
template <class... A> struct reader<std::tuple<A...>> {
    static std::tuple<plain_t<A>...> read(lua_State* L, int first) {
        return read_args<A...>(L, first, std::index_sequence_for<A...>{});
    }
};
template <class Tuple> struct reader_after_self;
template <class S, class... A> struct reader_after_self<std::tuple<S, A...>> : reader<std::tuple<A...>> {};

template <auto F> int free_thunk(lua_State* L) {
    using sig = signature<decltype(F)>;
    return guarded(L, [L] {
        auto args = reader<typename sig::args>::read(L, 1);
        return call_and_push<typename sig::result>(L, [&] { return std::apply(F, std::move(args)); });
    });
}

// A method: member function of C, or free adapter whose first parameter is C*.
template <class C, auto F> int method_thunk(lua_State* L) {
    using sig = signature<decltype(F)>;
    return guarded(L, [L] {
        C* self = to_object<C>(L, 1, false);
        if constexpr (sig::is_member) {
            auto args = reader<typename sig::args>::read(L, 2);
            return call_and_push<typename sig::result>(L, [&] {
                return std::apply([self](auto&&... v) { return (self->*F)(std::forward<decltype(v)>(v)...); },
                                  std::move(args));
            });
        } else {
            auto args = reader_after_self<typename sig::args>::read(L, 2);
            return call_and_push<typename sig::result>(L, [&] {
                return std::apply([self](auto&&... v) { return F(self, std::forward<decltype(v)>(v)...); },
                                  std::move(args));
            });
        }
    });
}

// Setter: receives (self, value) from __newindex.
template <class C, auto F> int setter_thunk(lua_State* L) {
    using sig = signature<decltype(F)>;
    using value_t = plain_t<std::tuple_element_t<std::tuple_size_v<typename sig::args> - 1, typename sig::args>>;
    return guarded(L, [L] {
        auto* self = to_object<C>(L, 1, false);
        value_t v = arg<value_t>::get(L, 2);
        if constexpr (sig::is_member)
            (self->*F)(std::move(v));
        else
            F(self, std::move(v));
        return 0;
    });
}

template <class M> struct data_member;
template <class C, class T> struct data_member<T C::*> {
    using owner = C;
    using type = T;
};

// Objects that a holder's pointer fields point to are kept alive from the
// registry, in kept[holder][field], for as long as the field points to them.
// The key is the holder's address, so every script value of an engine-owned
// holder shares one entry.
inline char kept_key = 0;

// Pushes kept[holder], made on demand when create is set; false (nothing
// pushed) when it does not exist and create is not set.
inline bool push_kept(lua_State* L, const void* holder, bool create) {
    lua_pushlightuserdata(L, &kept_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        if (!create)
            return false;
        lua_newtable(L);
        lua_pushlightuserdata(L, &kept_key);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, const_cast<void*>(holder));
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        if (!create) {
            lua_pop(L, 1);
            return false;
        }
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<void*>(holder));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    return true;
}

inline void forget_kept(lua_State* L, const void* holder) {
    lua_pushlightuserdata(L, &kept_key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(holder));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

template <class C, auto M> int data_get_thunk(lua_State* L) {
    using T = typename data_member<decltype(M)>::type;
    auto* self = to_object<C>(L, 1, false);
    if constexpr (std::is_pointer_v<T>) {
        // The script's own object while the field still points to the one kept.
        if (self->*M && push_kept(L, self, false)) {
            lua_getfield(L, -1, lua_tostring(L, lua_upvalueindex(1)));
            auto* h = static_cast<object_header*>(lua_touserdata(L, -1));
            if (h && h->ptr == self->*M) {
                lua_remove(L, -2);
                return 1;
            }
            lua_pop(L, 2);
        }
        push(L, self->*M);
    } else {
        push(L, static_cast<T>(self->*M));
    }
    return 1;
}

template <class C, auto M> int data_set_thunk(lua_State* L) {
    using T = typename data_member<decltype(M)>::type;
    auto* self = to_object<C>(L, 1, false);
    if constexpr (std::is_pointer_v<T>) {
        self->*M = to_object<std::remove_pointer_t<T>>(L, 2, true);
        push_kept(L, self, true);
        lua_pushvalue(L, 2);
        lua_setfield(L, -2, lua_tostring(L, lua_upvalueindex(1)));
        lua_pop(L, 1);
    } else {
        self->*M = arg<T>::get(L, 2);
    }
    return 0;
}

// Only for an owned, live object of this very class: a finalizer reached
// through the debug library may be handed anything.
template <class C> int gc_thunk(lua_State* L) {
    object_header* h = header_at(L, 1);
    if (h && h->type == &class_info<C>::registry_key && h->owned && h->alive) {
        h->alive = false;
        forget_kept(L, h->ptr);
        static_cast<C*>(h->ptr)->~C();
    }
    return 0;
}

template <class C, class... A> int constructor_thunk(lua_State* L) {
    // Called through the class table's __call: argument 1 is the class table.
    return guarded(L, [L] {
        auto args = read_args<A...>(L, 2, std::index_sequence_for<A...>{});
        void* mem = lua_newuserdata(L, payload_offset + sizeof(C));
        auto* h = static_cast<object_header*>(mem);
        h->magic = 0; // not an object until constructed
        h->owned = true;
        h->alive = false;
        h->type = &class_info<C>::registry_key;
        h->ptr = nullptr;
        lua_pushlightuserdata(L, &class_info<C>::registry_key);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_setmetatable(L, -2);
        void* storage = static_cast<char*>(mem) + payload_offset;
        C* obj = std::apply([storage](auto&&... v) { return new (storage) C(std::forward<decltype(v)>(v)...); },
                            std::move(args));
        h->ptr = obj;
        h->alive = true;
        h->magic = object_magic;
        return 1;
    });
}

inline int read_only_variable(lua_State* L) {
    return luaL_error(L, "'%s' is read-only", lua_tostring(L, lua_upvalueindex(1)));
}

// __index and __newindex in Lua so the JIT can follow them: methods are found
// by one table lookup, properties through their getter.
inline constexpr const char* object_index_source = R"(
local methods, getters, setters, nowrite = ...
local function index(self, k)
  local m = methods[k]
  if m ~= nil then return m end
  local g = getters[k]
  if g ~= nil then return g(self) end
  return nil
end
local function newindex(self, k, v)
  local s = setters[k]
  if s ~= nil then return s(self, v) end
  return nowrite(k)
end
return index, newindex
)";

inline constexpr const char* namespace_index_source = R"(
local getters, setters, nowrite = ...
local function index(t, k)
  local g = getters[k]
  if g ~= nil then return g() end
  return nil
end
local function newindex(t, k, v)
  local s = setters[k]
  if s ~= nil then return s(v) end
  return nowrite(k)
end
return index, newindex
)";

// Pushes the compiled chunk; the sources above are ours, so failing is a bug.
inline void push_chunk(lua_State* L, const char* source, const char* chunk_name) {
    if (luaL_loadbuffer(L, source, std::strlen(source), chunk_name) != 0)
        throw lua_exception(lua_tostring(L, -1));
}

// Members are names: a key of another type is named by its type.
inline int no_writable_key(lua_State* L) {
    int t = lua_type(L, 1);
    if (t == LUA_TSTRING || t == LUA_TNUMBER)
        return luaL_error(L, "No writable member '%s'", lua_tostring(L, 1));
    return luaL_error(L, "No writable member: members are named by strings, not by a %s", luaL_typename(L, 1));
}

} // namespace detail
} // namespace bind
