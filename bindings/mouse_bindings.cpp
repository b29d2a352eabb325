// mouse_bindings.cpp: class kiv.mouse.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/mouse.h"
#include "../game-kit/misc/game_window.h"

namespace {
void catch_mouse_luabridge(mouse* m, int mx, int my) {
    if (disp)
        m->catch_mouse(disp, mx, my);
}
} // namespace

void register_mouse(bind::namespace_builder& kiv) {
    kiv.begin_class<mouse>("mouse")
        .constructor<>()
        .method<&mouse::button_down>("button_down")
        .method<&mouse::button_pressed>("button_pressed")
        .method<&catch_mouse_luabridge>("catch_mouse")
        .method<&mouse::uncatch_mouse>("uncatch_mouse")
        .property<&mouse::get_x>("x")
        .property<&mouse::get_y>("y")
        .property<&mouse::get_z>("z")
        .property<&mouse::get_w>("w")
        .property<&mouse::get_dx>("dx")
        .property<&mouse::get_dy>("dy")
        .property<&mouse::get_dz>("dz")
        .property<&mouse::get_dw>("dw")
        .end_class();
}
