// shared_library.h: a library opened while the program runs, by its file name,
// and the addresses of its functions. One source per platform implements it
// (shared_library_<os>.cpp).
#pragma once

#include <string>

// The platform's file name of a library from its base name and major version:
// ("avformat", 59) is "libavformat.so.59" here, "avformat-59.dll" on Windows.
std::string shared_library_file(const std::string& base, int major);

// Opens the library (the platform's usual search) and keeps it loaded until
// the process ends: libraries such as FFmpeg keep global state and threads
// that must not outlive their code. Null when it cannot be opened.
void* open_shared_library(const std::string& file);

// The address of a function of an opened library; null when it has none.
void* shared_library_function(void* library, const char* name);
