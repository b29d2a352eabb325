// generic_menu.cpp: a ready-made main menu for a game, answering with a word.
#include "menu_helper.h"

#include "../allegro_stuff/sound.h"
#include "../misc/game_window.h"
#include "../misc/host_paths.h"
#include "../misc/text_viewers.h"
#include "../platform/url_opener.h"
#include "../soundplayer/soundplayer.h"
#include "deployment.h"

#include <cstdio>
#include <memory>

namespace {
constexpr char prompt[] = "Use your arrow keys to navigate the menu, and enter to select.";
constexpr char instructions_item[] = "View instructions";
constexpr char learn_item[] = "Learn game sounds.";
constexpr char credits_item[] = "view credits";
constexpr char support_item[] = "Support VKT Games on vkt patron and gain exclusive rewards!";

bool resource_readable(const char* name) {
    std::FILE* f = std::fopen((resources_path() + name).c_str(), "r");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

void fade_out(sound& music) { fade(&music, 0, -50, 2.5f); }

std::unique_ptr<sound> menu_sound(const std::string& file) {
    if (file.empty())
        return nullptr;
    auto s = std::make_unique<sound>();
    s->load(file, "default");
    return s;
}
} // namespace

std::string generic_menu(std::vector<std::string> extra_items, std::string music, bool learn_sounds_yes,
                         std::string select, std::string move) {
    if (!window_takes_keys("generic_menu"))
        return "invalid";
    const bool has_music = !music.empty();
    sound music_sound;
    if (has_music) {
        music_sound.load(music, "music");
        music_sound.set_loop(true);
        music_sound.play();
    }

    const bool has_instructions = resource_readable("manual.txt");
    const bool has_credits = resource_readable("credits.txt");
    std::vector<std::string> items = {"Play game"};
    if (has_instructions)
        items.push_back(instructions_item);
    if (learn_sounds_yes)
        items.push_back(learn_item);
    items.insert(items.end(), extra_items.begin(), extra_items.end());
    if (has_credits)
        items.push_back(credits_item);
    items.push_back(support_item);
    items.push_back("Exit game");
    const int n = static_cast<int>(items.size());
    const int learn_position = has_instructions ? 3 : 2;

    // Declared before the menu, so the menu that points at them goes first.
    std::unique_ptr<sound> select_sound = menu_sound(select);
    std::unique_ptr<sound> move_sound = menu_sound(move);
    std::unique_ptr<dynamic_menu> menu(create_menu(items, {}, {}, {}));
    menu->select = select_sound.get();
    menu->move = move_sound.get();

    for (;;) {
        const int p = menu->run_extended("", prompt, 1, true);
        if (p == 1) {
            if (has_music)
                fade_out(music_sound);
            return "play";
        }
        if (p == n - 2 && has_credits) {
            credits();
        } else if (p == 2 && has_instructions) {
            instructions();
        } else if (learn_sounds_yes && p == learn_position) {
            if (has_music)
                fade_out(music_sound);
            learn_sounds("");
            if (has_music) {
                music_sound.set_gain(0);
                music_sound.play();
            }
        } else if (p == n - 1) {
            open_url(patronage_page_address);
        } else if (p == n) {
            if (has_music)
                fade_out(music_sound);
            return "exit";
        } else if (p == 0) {
            fade_out(music_sound);
            return "escape";
        } else if (p == -1) {
            fade_out(music_sound);
            return "invalid";
        } else {
            if (has_music)
                fade_out(music_sound);
            return items[static_cast<std::size_t>(p - 1)];
        }
    }
}
