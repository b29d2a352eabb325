// binder_values.h: the binding layer's conversions of values between C++ and
// the script state, and the userdata layout of engine objects. Included by
// lua_binder.h; not meant to be used on its own.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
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

// What a function returns when it can fail with a reason: the script gets the
// value, or nil and `why` (Lua's own convention, as io.open's).
template <class T> struct value_or_why {
    bool ok = false;
    T value{};
    std::string why;
};

// A text parameter the script may leave out or give as nil, which then
// arrives as "". Any other value that is no text is refused, as for text.
struct optional_text : std::string {
    optional_text() = default;
    optional_text(std::string s) : std::string(std::move(s)) {}
};

namespace detail {

template <class T> struct is_value_or_why : std::false_type {};
template <class T> struct is_value_or_why<value_or_why<T>> : std::true_type {};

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

// The header of the engine object at idx, or null for any other value.
// A light userdata has no length, so the size test also rules it out.
inline object_header* header_at(lua_State* L, int idx) {
    auto* h = static_cast<object_header*>(lua_touserdata(L, idx));
    if (!h || lua_objlen(L, idx) < sizeof(object_header) || h->magic != object_magic)
        return nullptr;
    return h;
}

// The script-visible type of the value at idx: an engine object's class name
// ("destroyed sound" once collected), else Lua's own type name.
inline const char* object_type_name(lua_State* L, int idx) {
    if (object_header* h = header_at(L, idx)) {
        if (lua_getmetatable(L, idx)) {
            lua_getfield(L, -1, "__type");
            const char* n = lua_tostring(L, -1); // kept alive by the metatable
            lua_pop(L, 2);
            // A new string stays on the stack, so the collector leaves it be.
            if (n && !h->alive)
                return lua_pushfstring(L, "destroyed %s", n);
            if (n)
                return n;
        }
    }
    return luaL_typename(L, idx);
}

// Every bound C function is a closure whose first two upvalues say what the
// script called: its name, and how many leading values the script did not
// write as arguments (1 for a method's object or a constructor's class table),
// or site_value for the value of a property or variable assignment.
constexpr int site_value = -1;

// Pushes f as a closure carrying its call site.
inline void push_site_closure(lua_State* L, lua_CFunction f, const char* name, int hidden) {
    lua_pushstring(L, name ? name : "?");
    lua_pushinteger(L, hidden);
    lua_pushcclosure(L, f, 2);
}

// Raises the boundary error for the value at stack index idx, naming the
// function or property as the script wrote it and counting arguments as the
// script sees them.
[[noreturn]] inline void arg_error(lua_State* L, int idx, const char* detail) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    if (!name)
        name = "?";
    int hidden = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    if (hidden == site_value)
        luaL_error(L, "bad value for '%s' (%s)", name, detail);
    else if (idx <= hidden)
        luaL_error(L, "calling '%s' on bad self (%s)", name, detail);
    else
        luaL_error(L, "bad argument #%d to '%s' (%s)", idx - hidden, name, detail);
    throw std::logic_error("unreachable"); // luaL_error does not return
}

// The position of the value at idx as the script counts its arguments.
inline int script_position(lua_State* L, int idx) {
    int hidden = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    return hidden > 0 ? idx - hidden : idx;
}

[[noreturn]] inline void type_error(lua_State* L, int idx, const char* expected) {
    arg_error(L, idx, lua_pushfstring(L, "%s expected, got %s", expected, object_type_name(L, idx)));
}

// A number, or a string that reads as one.
inline double number_arg(lua_State* L, int idx) {
    if (lua_isnumber(L, idx))
        return lua_tonumber(L, idx);
    type_error(L, idx, "number");
}

// Returns the object at idx, or null for nil when allow_nil is set.
template <class C> C* to_object(lua_State* L, int idx, bool allow_nil) {
    object_header* h = header_at(L, idx);
    if (h && h->type == &class_info<C>::registry_key && h->alive)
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

// The fraction is cut off; a number the type cannot hold (NaN, infinities,
// beyond its range) is refused rather than wrapped.
template <class T> struct arg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T get(lua_State* L, int i) {
        // The bounds are exact in a double: -2^digits (or 0) and 2^digits.
        const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
        const double lowest = std::numeric_limits<T>::is_signed ? -above : 0.0;
        double d = std::trunc(number_arg(L, i));
        if (!(d >= lowest && d < above))
            arg_error(L, i, "number has no integer representation");
        return static_cast<T>(d);
    }
};

template <class T> struct arg<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T get(lua_State* L, int i) { return static_cast<T>(number_arg(L, i)); }
};

// A string, or a number as the text Lua gives it (5 -> "5"), into out;
// false for any other value.
inline bool text_at(lua_State* L, int i, std::string& out) {
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER)
        return false;
    std::size_t n = 0;
    lua_pushvalue(L, i); // convert a copy: tolstring changes a number in place
    const char* s = lua_tolstring(L, -1, &n);
    out.assign(s, n);
    lua_pop(L, 1);
    return true;
}

inline std::string text_arg(lua_State* L, int i) {
    std::string out;
    if (!text_at(L, i, out))
        type_error(L, i, "string");
    return out;
}

template <> struct arg<std::string> {
    static std::string get(lua_State* L, int i) { return text_arg(L, i); }
};

template <> struct arg<optional_text> {
    static optional_text get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i))
            return optional_text();
        return text_arg(L, i);
    }
};

// How the script would write the key of a list entry, for an error.
inline const char* key_text(lua_State* L, int key) {
    if (lua_type(L, key) == LUA_TNUMBER) {
        lua_pushvalue(L, key); // a copy: tostring on a key would break lua_next
        return lua_pushfstring(L, "[%s]", lua_tostring(L, -1));
    }
    if (lua_type(L, key) == LUA_TSTRING) {
        // The error quotes at most 60 bytes of a name, however long the script's.
        std::size_t n = 0;
        const char* name = lua_tolstring(L, key, &n);
        lua_pushlstring(L, name, n < 60 ? n : 60);
        return lua_pushfstring(L, "[\"%s%s\"]", lua_tostring(L, -1), n > 60 ? "..." : "");
    }
    return lua_pushfstring(L, "a %s key", luaL_typename(L, key));
}

template <> struct arg<std::vector<std::string>> {
    static std::vector<std::string> get(lua_State* L, int i) {
        if (!lua_istable(L, i))
            arg_error(L, i, lua_pushfstring(L, "#%d argument must be a table", script_position(L, i)));
        std::vector<std::string> out;
        std::string text;
        int t = i > 0 ? i : lua_gettop(L) + i + 1;
        lua_pushnil(L);
        while (lua_next(L, t)) {
            if (!text_at(L, -1, text)) {
                int value = lua_gettop(L);
                const char* type = object_type_name(L, value);
                const char* where = key_text(L, value - 1);
                arg_error(L, i, lua_pushfstring(L, "string expected in the list, got %s at %s", type, where));
            }
            out.push_back(text);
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
// Without this a C string would be pushed as a bool (a pointer converts to
// bool before it converts to std::string): results are std::string.
void push(lua_State* L, const char* v) = delete;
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

} // namespace detail
} // namespace bind
