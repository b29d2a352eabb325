// espeak_data_windows.cpp: the game folder ships its voice data beside the
// executable; the library's default is a system-wide installation, if any.
#include "espeak_data.h"

#include <windows.h>

std::string espeak_data_folder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    if (slash == std::string::npos)
        return std::string();
    folder.resize(slash);
    DWORD attributes = GetFileAttributesA((folder + "\\espeak-ng-data").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::string();
    return folder;
}
