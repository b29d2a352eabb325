// player_settings_file.cpp: reading the settings file whole, and replacing it
// whole through a copy written beside it.
#include "player_settings_file.h"

#include "file_checks.h"
#include "log.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Two processes saving at once each write a copy of their own.
std::string beside(const std::string& path) {
    static std::atomic<std::uint64_t> count{0};
    std::random_device random;
    // The counter lands in the top 16 bits, so successive calls in one process differ even if the
    // random device and the clock were to repeat themselves.
    std::uint64_t mark = (static_cast<std::uint64_t>(random()) << 32) ^ random() ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (++count << 48);
    static const char digits[] = "0123456789abcdef";
    std::string suffix;
    // Shifts 60 down to 0 by fours give 16 hex digits, the highest first.
    for (int shift = 60; shift >= 0; shift -= 4)
        suffix += digits[(mark >> shift) & 0xF];
    // Staying in the same folder keeps the later rename within one file system.
    return path + "." + suffix + ".tmp";
}
} // namespace

settings_file_text read_settings_file(const std::string& path, std::size_t most_bytes) {
    if (path.empty() || has_nul(path))
        return {settings_file_state::broken, {}};
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
    // Told apart from broken because load_settings rewrites a broken file at once but leaves a
    // missing one alone.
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
    // A file shorter than the buffer sets the fail bit at its end, so only bad() counts as an
    // error. With a limit of 4096, gcount 4096 passes and 4097 is refused.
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
    // A bare file name has no parent folder, and there is nothing to create.
    if (!folder.empty())
        fs::create_directories(folder, ec);
    const std::string temporary = beside(path);
    bool written = false;
    if (!ec) {
        std::ofstream out(fs::u8path(temporary), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so a full disk shows up in fail() before the rename instead
        // of after it.
        out.close();
        written = !out.fail();
    }
    if (written) {
        // Until this succeeds the old settings keep their name and content.
        fs::rename(fs::u8path(temporary), fs::u8path(path), ec);
        if (!ec)
            return true;
    }
    std::error_code ignored;
    // Uses an error code of its own, so that ec still holds the real cause for the log line.
    fs::remove(fs::u8path(temporary), ignored);
    log("Could not save the settings to " + path + (ec ? ": " + ec.message() : std::string()) + ".\n");
    return false;
}
