// file_checks.h: what every loader asks of a name before opening it. Device
// files, pipes and folders can block a reader forever or feed it endless data,
// and a NUL byte would silently cut a name short at the C interface.
#pragma once

#include <string>

// True when text holds a NUL byte, which no C interface would see past.
bool has_nul(const std::string& text);

// True when path names an existing regular file (symbolic links followed) and
// holds no NUL byte. Loaders open nothing else.
bool is_regular_file(const std::string& path);

// Why a loader opens nothing at path, for a log line: "missing", "not a
// regular file", or empty when is_regular_file holds.
std::string regular_file_problem(const std::string& path);
