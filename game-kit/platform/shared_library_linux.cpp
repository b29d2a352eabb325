// shared_library_linux.cpp: libraries opened with dlopen.
#include "shared_library.h"

#include <dlfcn.h>

// Base "foo" with major 2 gives "libfoo.so.2".
std::string shared_library_file(const std::string& base, int major) {
    return "lib" + base + ".so." + std::to_string(major);
}

// RTLD_NOW resolves every symbol here, so a missing one fails the open.
void* open_shared_library(const std::string& file) { return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* shared_library_function(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }
