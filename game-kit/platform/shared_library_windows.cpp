// shared_library_windows.cpp: libraries opened with LoadLibrary.
#include "shared_library.h"

#include <windows.h>

// Base "foo" with major 2 gives "foo-2.dll"; no "lib" is put in front.
std::string shared_library_file(const std::string& base, int major) {
    return base + "-" + std::to_string(major) + ".dll";
}

void* open_shared_library(const std::string& file) { return reinterpret_cast<void*>(LoadLibraryA(file.c_str())); }

void* shared_library_function(void* library, const char* name) {
    // A failed open's null may be passed straight in and gives a null function.
    if (!library)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
