// text_viewers.cpp: text shown as a menu whose items are its lines, so that it
// is read line by line with the arrow keys.
#include "text_viewers.h"

#include "../menu_helper/menu_helper.h"
#include "file_checks.h"
#include "host_paths.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr std::size_t line_buffer = 32768;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Every piece read keeps its line break; a longer line comes in pieces.
bool read_lines(const std::string& path, std::vector<std::string>& lines) {
    if (!is_regular_file(path))
        return false;
    file_ptr file(std::fopen(path.c_str(), "r"));
    if (!file)
        return false;
    std::vector<char> buffer(line_buffer);
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file.get()))
        lines.emplace_back(buffer.data());
    return true;
}

void view_file(const std::string& name, const std::string& prompt) {
    std::vector<std::string> lines;
    if (!read_lines(resources_path() + name, lines))
        return;
    std::unique_ptr<dynamic_menu> menu(create_menu(lines, {}, {}, {}));
    menu->run_extended("", prompt, 1, true);
}
} // namespace

void instructions() {
    view_file("manual.txt", "Use your arrow keys to review the instructions, and enter to return to the main menu.");
}

void credits() {
    view_file("credits.txt", "Use your arrow keys to review the credits, and enter to return to the main menu.");
}

void credits(ALLEGRO_DISPLAY* disp, std::string gameName) {
    std::vector<std::string> lines = {
        gameName + "! brought to you by VKT Solutions!",
        "Programming, design and sound: the VKT Solutions team, at v k t solutions dot example.",
        "Engine: the kiv audio game engine, by the VKT Solutions team, at v k t solutions dot example.",
        "Back to main menu",
    };
    std::unique_ptr<dynamic_menu> menu(create_menu(lines, {}, {}, {}));
    menu->set_display(disp);
    menu->run_extended("", "", 1, true);
}
