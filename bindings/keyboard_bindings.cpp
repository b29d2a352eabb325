// keyboard_bindings.cpp: class kiv.keyboard.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/keyboard.h"

namespace {
// keyboard:get_chars(): Enter or keypad Enter finish, Escape quits.
std::string keyboard_get_chars_luabridge(keyboard* k) { return k->get_chars(defaultf, 2, defaultq, 1); }
} // namespace

// Gives scripts a keyboard object, created without arguments, for asking about keys and typed
// characters.
void register_keyboard(bind::namespace_builder& kiv) {
    // get_chars goes through a free adapter function, while the other methods bind keyboard's own
    // members.
    kiv.begin_class<keyboard>("keyboard")
        .constructor<>()
        .method<&keyboard::key_down>("key_down")
        .method<&keyboard::key_pressed>("key_pressed")
        .method<&keyboard_get_chars_luabridge>("get_chars")
        .method<&keyboard::clear>("clear")
        .method<&keyboard::clear_key>("clear_key")
        .data<&keyboard::sticky>("sticky")
        .end_class();
}
