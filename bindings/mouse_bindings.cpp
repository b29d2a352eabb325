// mouse_bindings.cpp: class kiv.mouse.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/mouse.h"

// Gives scripts a mouse object, created without arguments, with button queries as methods and axis
// values as properties.
void register_mouse(bind::namespace_builder& kiv) {
    // The eight axis properties take their getters from mouse_luabridge, not from mouse, and have
    // no setter, so scripts can read them but have no row here for assigning them.
    kiv.begin_class<mouse>("mouse")
        .constructor<>()
        .method<&mouse::button_down>("button_down")
        .method<&mouse::button_pressed>("button_pressed")
        .method<&catch_mouse_luabridge>("catch_mouse")
        .method<&mouse::uncatch_mouse>("uncatch_mouse")
        .property<&mouse_luabridge::get_x>("x")
        .property<&mouse_luabridge::get_y>("y")
        .property<&mouse_luabridge::get_z>("z")
        .property<&mouse_luabridge::get_w>("w")
        .property<&mouse_luabridge::get_dx>("dx")
        .property<&mouse_luabridge::get_dy>("dy")
        .property<&mouse_luabridge::get_dz>("dz")
        .property<&mouse_luabridge::get_dw>("dw")
        .end_class();
}
