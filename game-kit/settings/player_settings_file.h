// player_settings_file.h: the settings file as a whole: read at once, and
// replaced at once (written beside it under a name of its own, then renamed
// over it), so that a crash or a full disk never leaves half a file.
#pragma once

#include <cstddef>
#include <string>

enum class settings_file_state { read, missing, broken };

struct settings_file_text {
    settings_file_state state;
    std::string text; // when read
};

// Broken: not a regular file, unreadable, or larger than most_bytes. The
// stale new copies of killed saves in its folder are removed first.
settings_file_text read_settings_file(const std::string& path, std::size_t most_bytes);

// Makes the folder when it is missing. False, leaving the old copy and
// logging one line, when it cannot be done.
bool replace_settings_file(const std::string& path, const std::string& text);
