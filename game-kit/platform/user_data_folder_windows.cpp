// user_data_folder_windows.cpp: the roaming application data folder, then
// the maker's and the game's names, as Allegro's user data path has it.
#include "user_data_folder.h"

#include <windows.h>

#include <shlobj.h>

std::filesystem::path user_data_folder() {
    // Wide, so that a user name outside the ANSI code page still works.
    wchar_t base[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base)) || base[0] == L'\0')
        return {};
    return std::filesystem::path(base) / L"VKT Solutions" / L"Creepstead";
}

void forget_unusable_data_home() {}
