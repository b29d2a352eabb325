// client_library_windows.cpp: loading a client library beside the executable.
#include "client_library_windows.h"

#include <string>

namespace {

// The folder of the running executable, with its trailing separator.
std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (int tries = 0; tries < 6; ++tries) {
        DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            size_t slash = path.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
        }
        path.resize(path.size() * 2);
    }
    return std::wstring();
}

} // namespace

client_library::client_library(const wchar_t* file_name) {
    std::wstring folder = executable_folder();
    if (folder.empty())
        return;
    // By full path: never a copy planted in the current folder or on PATH.
    // No error box for a damaged file; it only fails to load.
    DWORD old_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
    handle = LoadLibraryW((folder + file_name).c_str());
    SetThreadErrorMode(old_mode, nullptr);
}

client_library::~client_library() {
    if (handle != nullptr)
        FreeLibrary(handle);
}

FARPROC client_library::address(const char* name, int arg_bytes) const {
    if (handle == nullptr)
        return nullptr;
    if (FARPROC f = GetProcAddress(handle, name))
        return f;
    std::string decorated = "_" + std::string(name) + "@" + std::to_string(arg_bytes);
    return GetProcAddress(handle, decorated.c_str());
}
