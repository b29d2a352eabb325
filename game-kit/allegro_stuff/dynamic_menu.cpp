// dynamic_menu.cpp: placeholder until the menu work lands.
#include "dynamic_menu.h"

#include "../game_window.h"

dynamic_menu::dynamic_menu(unsigned int numberofitems)
    : wrap(false), allow_escape(false), select(nullptr), move(nullptr), number_of_items(numberofitems),
      textarray(numberofitems), soundarray(numberofitems), position(0), function(nullptr), display(nullptr),
      font_size(0), functions(numberofitems), functionargs(numberofitems) {}
dynamic_menu::~dynamic_menu() = default;
int dynamic_menu::add_item_text(std::string, unsigned int, item_callback, void*) { return -1; }
int dynamic_menu::add_item_sound(std::string, unsigned int, item_callback, void*) { return -1; }
unsigned int dynamic_menu::get_item_count() const { return number_of_items; }
unsigned int dynamic_menu::get_position() const { return position; }
void dynamic_menu::reset(bool, int) {}
void dynamic_menu::set_callback(menu_callback f, std::string) { function = f; }
bool dynamic_menu::set_font(std::string, int) { return false; }
void dynamic_menu::set_display(ALLEGRO_DISPLAY* d) { display = d; }
int dynamic_menu::run(std::string filename, std::string text) { return run_extended(filename, text, 0, false); }
int dynamic_menu::run_extended(std::string, std::string, unsigned int, bool) { return -1; }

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
