// menu_helper.h: menus built from lists, folder listing, and the ready-made
// generic game menu.
#pragma once

#include "../allegro_stuff/dynamic_menu.h"

#include <string>
#include <vector>

// A new menu the caller owns: item n gets the nth text and the nth sound (an
// empty one is left out), with the nth callback and its data where the lists
// give one.
dynamic_menu* create_menu(std::vector<std::string> items, std::vector<std::string> sounditems,
                          std::vector<item_callback> callbacks, std::vector<void*> callback_data);

// dir_or_file: 0 every entry, 1 regular files, 2 folders. Bare names, in
// Windows' order on every platform: by name, case aside, then by bytes.
std::vector<std::string> get_dir_children(std::string dir, int dir_or_file);

// Results: "play", "exit", "escape", "invalid", or a chosen extra item's text.
std::string generic_menu(std::vector<std::string> extra_items, std::string music, bool learn_sounds_yes,
                         std::string select, std::string move);
