// file_writes.cpp: the part of the file writes every platform shares.
#include "file_writes.h"

#include "platform_constants.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <system_error>

namespace {
// File systems take at most 255 bytes (or UTF-16 units) a name.
constexpr std::size_t longest_name = 255;
constexpr std::size_t mark_digits = 16;
const std::string mark_end = ".tmp";
// A save takes a moment; one this old was left by a copy of the game that
// was killed while saving, and nothing will ever finish it.
constexpr auto stale_after = std::chrono::minutes(1);
// A data folder holds a few files: this many entries looked at is plenty.
constexpr int most_entries_looked_at = 100000;

bool is_mark_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
} // namespace

std::string name_beside(const std::string& path) {
    static std::atomic<std::uint64_t> count{0};
    std::uint64_t mark =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (++count << 48);
    try {
        std::random_device random;
        mark ^= (static_cast<std::uint64_t>(random()) << 32) ^ random();
    } catch (...) {
        // No source of randomness: the clock and the count still differ
        // from one name to the next, and creating it exclusively keeps it ours.
    }
    // As much of the file's own name as leaves room for the mark, cut
    // between characters, so that a name near the limit can be replaced too.
    const std::size_t slash = path.find_last_of(platform::path_separators);
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t end = path.size();
    const std::size_t room = longest_name - 1 - mark_digits - mark_end.size();
    if (end - base > room) {
        end = base + room;
        while (end > base && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80)
            --end;
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = path.substr(0, end) + ".";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += digits[(mark >> shift) & 0xF];
    return name + mark_end;
}

bool is_name_beside(const std::string& name) {
    const std::size_t tail = 1 + mark_digits + mark_end.size();
    if (name.size() <= tail || name.compare(name.size() - mark_end.size(), mark_end.size(), mark_end) != 0)
        return false;
    const std::size_t dot = name.size() - tail;
    if (name[dot] != '.')
        return false;
    for (std::size_t i = dot + 1; i < dot + 1 + mark_digits; ++i)
        if (!is_mark_digit(name[i]))
            return false;
    return true;
}

int remove_stale_temporaries(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    if (ec)
        return 0;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    int looked_at = 0;
    for (const fs::directory_entry& entry : entries) {
        if (++looked_at > most_entries_looked_at)
            break;
        std::error_code entry_ec;
        // A link is never ours: the writes make regular files only.
        if (entry.is_symlink(entry_ec) || !entry.is_regular_file(entry_ec) ||
            !is_name_beside(entry.path().filename().u8string()))
            continue;
        const auto written = entry.last_write_time(entry_ec);
        if (entry_ec || now - written < stale_after)
            continue;
        if (fs::remove(entry.path(), entry_ec))
            ++removed;
    }
    return removed;
}
