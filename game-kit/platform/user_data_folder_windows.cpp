// user_data_folder_windows.cpp: %APPDATA%, then the maker's and the game's
// names, as Allegro's user data path has it.
#include "../user_data_folder.h"

#include <cstdlib>

std::filesystem::path user_data_folder() {
    const char* appdata = std::getenv("APPDATA");
    if (!appdata || !*appdata)
        return {};
    return std::filesystem::path(appdata) / "VKT Solutions" / "Creepstead";
}
