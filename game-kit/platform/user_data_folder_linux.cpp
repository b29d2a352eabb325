// user_data_folder_linux.cpp: $XDG_DATA_HOME, else ~/.local/share, then the
// maker's and the game's names, as Allegro's user data path has it.
#include "user_data_folder.h"

#include <cstdlib>

std::filesystem::path user_data_folder() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg == '/')
        base = xdg;
    else if (home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return {};
    return base / "VKT Solutions" / "Creepstead";
}

void forget_unusable_data_home() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg != '/')
        unsetenv("XDG_DATA_HOME");
}
