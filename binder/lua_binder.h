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
//           .end_class()
//       .end_namespace();
//
// Conventions kept at the boundary:
// - a number given for text arrives as its text, anything else as "";
// - any value converts to bool (only nil and false are false);
// - ints accept numbers and numeric strings, the fraction is cut;
// - a list of strings is a table ("#%d argument must be a table" otherwise);
// - an object argument of the wrong type is "%s expected, got %s"; nil is
//   refused for arguments, accepted (as null) by pointer-valued data fields;
// - assigning to a read-only or unknown member is "No writable member '%s'";
//   to a read-only namespace variable "'%s' is read-only";
// - a C++ exception leaving a bound function becomes a script error with its
//   text (LuaJIT would otherwise report only "C++ exception").
//
// Objects made by constructors live inside their userdata and are destroyed by
// __gc; objects pushed with push_pointer belong to the engine and are never
// destroyed from here.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

namespace bind {

// Raised by the panic handler for errors outside any protected call.
class lua_exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace detail {

constexpr std::uint32_t object_magic = 0x6b69764fu; // "kivO"

// Every object userdata starts with this header; owned objects are stored
// right after it, engine-owned ones are only pointed to.
struct object_header {
    std::uint32_t magic;
    bool owned;
    bool alive;
    const void* type;
    void* ptr;
};

constexpr std::size_t payload_offset =
    (sizeof(object_header) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

template <class C> struct class_info {
    static inline const char* name = nullptr;
    static inline char registry_key = 0; // its address keys the metatable
};

inline const char* object_type_name(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TUSERDATA && lua_objlen(L, idx) >= sizeof(object_header)) {
        auto* h = static_cast<object_header*>(lua_touserdata(L, idx));
        if (h->magic == object_magic && lua_getmetatable(L, idx)) {
            lua_getfield(L, -1, "__type");
            const char* n = lua_tostring(L, -1);
            lua_pop(L, 2);
            if (n)
                return n;
        }
    }
    return luaL_typename(L, idx);
}

[[noreturn]] inline void type_error(lua_State* L, int idx, const char* expected) {
    const char* got = object_type_name(L, idx);
    luaL_argerror(L, idx, lua_pushfstring(L, "%s expected, got %s", expected, got));
    throw std::logic_error("unreachable"); // luaL_argerror does not return
}

// Returns the object at idx, or null for nil when allow_nil is set.
template <class C> C* to_object(lua_State* L, int idx, bool allow_nil) {
    // A light userdata has no length, so the size test also rules it out.
    auto* h = static_cast<object_header*>(lua_touserdata(L, idx));
    if (h && lua_objlen(L, idx) >= sizeof(object_header) && h->magic == object_magic &&
        h->type == &class_info<C>::registry_key && h->alive)
        return static_cast<C*>(h->ptr);
    if (allow_nil && lua_isnoneornil(L, idx))
        return nullptr;
    type_error(L, idx, class_info<C>::name ? class_info<C>::name : "object");
}

// ---- values in ----------------------------------------------------------

template <class T, class = void> struct arg;

template <> struct arg<bool> {
    static bool get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};

template <class T> struct arg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T get(lua_State* L, int i) {
        double d = luaL_checknumber(L, i);
        if (std::isnan(d))
            return 0;
        // Out-of-range values wrap through 64 bits, as a C cast of the integer would.
        if (d >= 9.2e18)
            return static_cast<T>(INT64_MAX);
        if (d <= -9.2e18)
            return static_cast<T>(INT64_MIN);
        return static_cast<T>(static_cast<std::int64_t>(d));
    }
};

template <class T> struct arg<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T get(lua_State* L, int i) { return static_cast<T>(luaL_checknumber(L, i)); }
};

inline std::string to_text(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER)
        return std::string();
    std::size_t n = 0;
    lua_pushvalue(L, i); // convert a copy: tolstring changes a number in place
    const char* s = lua_tolstring(L, -1, &n);
    std::string out(s, n);
    lua_pop(L, 1);
    return out;
}

template <> struct arg<std::string> {
    static std::string get(lua_State* L, int i) { return to_text(L, i); }
};

template <> struct arg<std::vector<std::string>> {
    static std::vector<std::string> get(lua_State* L, int i) {
        if (!lua_istable(L, i))
            luaL_error(L, "#%d argument must be a table", i);
        std::vector<std::string> out;
        int t = i > 0 ? i : lua_gettop(L) + i + 1;
        lua_pushnil(L);
        while (lua_next(L, t)) {
            out.push_back(to_text(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
};

template <class C> struct arg<C*, std::enable_if_t<std::is_class_v<C>>> {
    static C* get(lua_State* L, int i) { return to_object<std::remove_const_t<C>>(L, i, false); }
};

template <class T> using plain_t = std::remove_cv_t<std::remove_reference_t<T>>;

// ---- values out ---------------------------------------------------------

inline void push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
inline void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
inline void push(lua_State* L, const char* v) {
    if (v)
        lua_pushstring(L, v);
    else
        lua_pushnil(L);
}
inline void push(lua_State* L, const std::vector<std::string>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t k = 0; k < v.size(); ++k) {
        push(L, v[k]);
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
}
template <class T> std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
}
template <class C> std::enable_if_t<std::is_class_v<C>> push(lua_State* L, C* p);

// ---- calling --------------------------------------------------------------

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
        auto a = reader<typename sig::args>::read(L, 1);
        return call_and_push<typename sig::result>(L, [&] { return std::apply(F, std::move(a)); });
    });
}

// A method: member function of C, or free adapter whose first parameter is C*.
template <class C, auto F> int method_thunk(lua_State* L) {
    using sig = signature<decltype(F)>;
    return guarded(L, [L] {
        C* self = to_object<C>(L, 1, false);
        if constexpr (sig::is_member) {
            auto a = reader<typename sig::args>::read(L, 2);
            return call_and_push<typename sig::result>(L, [&] {
                return std::apply([self](auto&&... v) { return (self->*F)(std::forward<decltype(v)>(v)...); },
                                  std::move(a));
            });
        } else {
            auto a = reader_after_self<typename sig::args>::read(L, 2);
            return call_and_push<typename sig::result>(L, [&] {
                return std::apply([self](auto&&... v) { return F(self, std::forward<decltype(v)>(v)...); },
                                  std::move(a));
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

template <class C, auto M> int data_get_thunk(lua_State* L) {
    using T = typename data_member<decltype(M)>::type;
    auto* self = to_object<C>(L, 1, false);
    if constexpr (std::is_pointer_v<T>)
        push(L, self->*M);
    else
        push(L, static_cast<T>(self->*M));
    return 1;
}

template <class C, auto M> int data_set_thunk(lua_State* L) {
    using T = typename data_member<decltype(M)>::type;
    auto* self = to_object<C>(L, 1, false);
    if constexpr (std::is_pointer_v<T>)
        self->*M = to_object<std::remove_pointer_t<T>>(L, 2, true);
    else
        self->*M = arg<T>::get(L, 2);
    return 0;
}

template <class C> int gc_thunk(lua_State* L) {
    auto* h = static_cast<object_header*>(lua_touserdata(L, 1));
    if (h && h->magic == object_magic && h->owned && h->alive) {
        h->alive = false;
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

// The key of a failed assignment as text, for the error message.
inline const char* key_text(lua_State* L, int idx) {
    const char* k = lua_tostring(L, idx);
    return k ? k : luaL_typename(L, idx);
}

inline int no_writable_key(lua_State* L) { return luaL_error(L, "No writable member '%s'", key_text(L, 1)); }

} // namespace detail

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
        lua_State* L = L_;
        push_class_table(); // class
        lua_newtable(L);    // class, mt
        lua_pushcfunction(L, (&detail::constructor_thunk<C, A...>));
        lua_setfield(L, -2, "__call");
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
        return *this;
    }

    template <auto F> class_builder& method(const char* name) {
        add_to(methods_ref_, name, &detail::method_thunk<C, F>);
        return *this;
    }

    // Read-write property from a getter and a setter, or read-only from a getter.
    template <auto Get, auto Set = nullptr> class_builder& property(const char* name) {
        add_to(getters_ref_, name, &detail::method_thunk<C, Get>);
        if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>)
            add_to(setters_ref_, name, &detail::setter_thunk<C, Set>);
        return *this;
    }

    // Property backed by a data field of the object.
    template <auto M> class_builder& data(const char* name, bool writable = true) {
        add_to(getters_ref_, name, &detail::data_get_thunk<C, M>);
        if (writable)
            add_to(setters_ref_, name, &detail::data_set_thunk<C, M>);
        return *this;
    }

    namespace_builder& end_class();

  private:
    void push_class_table() { lua_rawgeti(L_, LUA_REGISTRYINDEX, class_ref_); }
    void add_to(int ref, const char* name, lua_CFunction f) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
        lua_pushcfunction(L_, f);
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
    }

    lua_State* L_;
    namespace_builder& parent_;
    int class_ref_ = LUA_NOREF;
    int methods_ref_ = LUA_NOREF;
    int getters_ref_ = LUA_NOREF;
    int setters_ref_ = LUA_NOREF;
};

class namespace_builder {
  public:
    namespace_builder(lua_State* L, int table_ref, namespace_builder* parent)
        : L_(L), table_ref_(table_ref), parent_(parent) {}

    // A nested namespace table, made on first use.
    namespace_builder begin_namespace(const char* name) {
        push_table();
        lua_getfield(L_, -1, name);
        if (!lua_istable(L_, -1)) {
            lua_pop(L_, 1);
            lua_newtable(L_);
            make_namespace(L_, -1);
            lua_pushvalue(L_, -1);
            lua_rawset_field(-3, name);
        }
        int ref = luaL_ref(L_, LUA_REGISTRYINDEX);
        lua_pop(L_, 1);
        return namespace_builder(L_, ref, this);
    }

    namespace_builder& end_namespace() { return parent_ ? *parent_ : *this; }

    template <auto F> namespace_builder& function(const char* name) {
        push_table();
        lua_pushcfunction(L_, &detail::free_thunk<F>);
        lua_rawset_field(-2, name);
        lua_pop(L_, 1);
        return *this;
    }

    // A variable read through `get` and, when given, written through `set`;
    // both receive the value's address.
    template <class T> namespace_builder& variable(const char* name, T* value, bool writable) {
        push_meta_table("__getters");
        lua_pushlightuserdata(L_, value);
        lua_pushcclosure(L_, &variable_get<T>, 1);
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        push_meta_table("__setters");
        if (writable) {
            lua_pushlightuserdata(L_, value);
            lua_pushcclosure(L_, &variable_set<T>, 1);
        } else {
            lua_pushstring(L_, name);
            lua_pushcclosure(L_, &detail::read_only_variable, 1);
        }
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        return *this;
    }

    template <class C> class_builder<C> begin_class(const char* name) { return class_builder<C>(L_, *this, name); }

    lua_State* state() const { return L_; }
    void push_table() { lua_rawgeti(L_, LUA_REGISTRYINDEX, table_ref_); }

    // Gives a table the namespace metatable: variables, and the write guard.
    static void make_namespace(lua_State* L, int idx) {
        int t = lua_gettop(L) + idx + 1;
        lua_newtable(L); // mt
        lua_newtable(L);
        lua_setfield(L, -2, "__getters");
        lua_newtable(L);
        lua_setfield(L, -2, "__setters");
        if (luaL_loadbuffer(L, detail::namespace_index_source, std::strlen(detail::namespace_index_source),
                            "=namespace") != 0)
            throw lua_exception(lua_tostring(L, -1));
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
        auto* v = static_cast<T*>(lua_touserdata(L, lua_upvalueindex(1)));
        detail::push(L, *v);
        return 1;
    }
    template <class T> static int variable_set(lua_State* L) {
        auto* v = static_cast<T*>(lua_touserdata(L, lua_upvalueindex(1)));
        *v = detail::arg<T>::get(L, 1);
        return 0;
    }

    void lua_rawset_field(int idx, const char* name) {
        // stack: ..., table at idx, value on top
        int t = lua_gettop(L_) + idx + 1;
        lua_pushstring(L_, name);
        lua_insert(L_, -2);
        lua_rawset(L_, t);
    }

    void push_meta_table(const char* field) {
        push_table();
        lua_getmetatable(L_, -1);
        lua_getfield(L_, -1, field);
        lua_replace(L_, -3);
        lua_pop(L_, 1);
    }

    lua_State* L_;
    int table_ref_;
    namespace_builder* parent_;
};

template <class C>
class_builder<C>::class_builder(lua_State* L, namespace_builder& parent, const char* name) : L_(L), parent_(parent) {
    detail::class_info<C>::name = name;
    // The script-visible class table: kiv.<name>, called to construct.
    parent_.push_table();
    lua_newtable(L);
    lua_pushvalue(L, -1);
    class_ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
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
    methods_ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    getters_ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    setters_ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    // stack: mt, methods, getters, setters
    if (luaL_loadbuffer(L, detail::object_index_source, std::strlen(detail::object_index_source), "=object") != 0)
        throw lua_exception(lua_tostring(L, -1));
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
    luaL_unref(L_, LUA_REGISTRYINDEX, class_ref_);
    luaL_unref(L_, LUA_REGISTRYINDEX, methods_ref_);
    luaL_unref(L_, LUA_REGISTRYINDEX, getters_ref_);
    luaL_unref(L_, LUA_REGISTRYINDEX, setters_ref_);
    return parent_;
}

// The global table as a namespace; also installs the panic handler that turns
// errors outside protected calls into bind::lua_exception.
class global_namespace : public namespace_builder {
  public:
    explicit global_namespace(lua_State* L) : namespace_builder(L, global_ref(L), nullptr) {}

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
