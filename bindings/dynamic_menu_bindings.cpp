// dynamic_menu_bindings.cpp: class kiv.dynamic_menu.
#include "script_interface.h"

#include "../game-kit/allegro_stuff/dynamic_menu.h"
#include "../game-kit/misc/game_window.h"
#include "../game-kit/settings/player_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

// While the menu runs, every move sets the setting to the value listed for the
// item reached, so a volume's list plays at the level under the cursor; the
// script puts back the old value when the player leaves. "" ends it. False,
// and no preview, for a name that is no setting; a value that is no number in
// the setting's range leaves that item's moves without a change.
bool menu_preview_setting_luabridge(dynamic_menu* m, std::string name, std::vector<std::string> values) {
    m->moved = nullptr;
    if (name.empty())
        return true;
    // A setting given its own value is known and left as it is.
    if (!set_setting(name, get_setting(name)))
        return false;
    // Items beyond the menu's are never reached.
    values.resize(std::min<std::size_t>(values.size(), m->get_item_count()));
    std::vector<double> levels;
    for (const std::string& value : values) {
        char* end = nullptr;
        const double level = std::strtod(value.c_str(), &end);
        levels.push_back(!value.empty() && *end == '\0' ? level : std::nan(""));
    }
    m->moved = [name, levels](unsigned int position) {
        if (position >= 1 && position <= levels.size())
            set_setting(name, levels[position - 1]);
    };
    return true;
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
        .method<&menu_preview_setting_luabridge>("preview_setting")
        .data<&dynamic_menu::wrap>("wrap")
        .data<&dynamic_menu::allow_escape>("allow_escape")
        .data<&dynamic_menu::select>("select")
        .data<&dynamic_menu::move>("move")
        .data<&dynamic_menu::help>("help")
        .end_class();
}
