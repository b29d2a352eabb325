// dynamic_menu_bindings.cpp: class kiv.dynamic_menu.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/dynamic_menu.h"
#include "../game-kit/misc/game_window.h"

namespace {
void menu_add_item_sound_luabridge(dynamic_menu* m, std::string filename, int pos) {
    m->add_item_sound(filename, static_cast<unsigned int>(pos), nullptr, nullptr);
}
void menu_add_item_text_luabridge(dynamic_menu* m, std::string text, int pos) {
    m->add_item_text(text, static_cast<unsigned int>(pos), nullptr, nullptr);
}
void menu_set_display_luabridge(dynamic_menu* m) {
    if (disp)
        m->set_display(disp);
}
} // namespace

void register_dynamic_menu(bind::namespace_builder& kiv) {
    kiv.begin_class<dynamic_menu>("dynamic_menu")
        .constructor<unsigned int>()
        .method<&menu_add_item_sound_luabridge>("add_item_sound")
        .method<&menu_add_item_text_luabridge>("add_item_text")
        .property<&dynamic_menu::get_item_count>("items")
        .property<&dynamic_menu::get_position>("position")
        .method<&dynamic_menu::reset>("reset")
        .method<&dynamic_menu::run>("run")
        .method<&dynamic_menu::run_extended>("run_extended")
        .method<&dynamic_menu::set_font>("set_font")
        .method<&menu_set_display_luabridge>("set_display")
        .data<&dynamic_menu::wrap>("wrap")
        .data<&dynamic_menu::allow_escape>("allow_escape")
        .data<&dynamic_menu::select>("select")
        .data<&dynamic_menu::move>("move")
        .data<&dynamic_menu::help>("help")
        .end_class();
}
