// player_settings_file.cpp: reading the settings file whole, and replacing it
// whole (replace_file).
#include "player_settings_file.h"

#include "../platform/file_writes.h"
#include "../misc/file_checks.h"
#include "../misc/log.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

settings_file_text read_settings_file(const std::string& path, std::size_t most_bytes) {
    if (path.empty() || has_nul(path))
        return {settings_file_state::broken, {}};
    // The data folder is first read here at start: what saves killed midway
    // left in it (the settings, the house, best scores) goes now.
    const fs::path folder = fs::u8path(path).parent_path();
    remove_stale_temporaries(folder.empty() ? fs::path(".") : folder);
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
    if (status.type() == fs::file_type::not_found)
        return {settings_file_state::missing, {}};
    if (!is_regular_file(path))
        return {settings_file_state::broken, {}};
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        return {settings_file_state::broken, {}};
    // One byte past the limit tells a file that is too large.
    std::string text(most_bytes + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    if (in.bad() || static_cast<std::size_t>(in.gcount()) > most_bytes)
        return {settings_file_state::broken, {}};
    text.resize(static_cast<std::size_t>(in.gcount()));
    return {settings_file_state::read, std::move(text)};
}

bool replace_settings_file(const std::string& path, const std::string& text) {
    if (path.empty() || has_nul(path)) {
        log("Could not save the settings: the file name is empty or holds a NUL byte.\n");
        return false;
    }
    // On a first run the user data folder may not be there yet.
    std::error_code ec;
    const fs::path folder = fs::u8path(path).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec);
    std::string why = ec ? ec.message() : std::string();
    if (!ec && replace_file(path, text, why))
        return true;
    log("Could not save the settings to " + log_quoted(path) + ": " + log_quoted(why) + ".\n");
    return false;
}
