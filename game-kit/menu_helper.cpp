// menu_helper.cpp: placeholder until the menu work lands.
#include "menu_helper.h"

dynamic_menu* create_menu(std::vector<std::string>, std::vector<std::string>, std::vector<item_callback>,
                          std::vector<void*>) {
    return nullptr;
}
std::vector<std::string> get_dir_children(std::string, int) { return {}; }
std::string generic_menu(std::vector<std::string>, std::string, bool, std::string, std::string) { return "invalid"; }
dynamic_menu* menu_helper_create_menu(std::vector<std::string> items, std::vector<std::string> sounditems) {
    return create_menu(items, sounditems, {}, {});
}
