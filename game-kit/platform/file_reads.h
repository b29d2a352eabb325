// file_reads.h: reading a file the game was given whole, once. The name is
// opened without waiting (a pipe or device put there meanwhile opens at once
// and is refused), the open file itself is checked to be a regular file, and
// its bytes are copied into memory: every reader then works on that copy, so
// what was checked is what is read, whatever is written to the file meanwhile.
// One source per platform implements it (file_reads_<os>.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// A file's bytes as they were read.
struct file_bytes {
    std::unique_ptr<unsigned char[]> data; // null when empty
    std::size_t size = 0;
};

enum class file_read {
    done,
    missing,
    not_regular, // a folder, pipe, socket or device
    unopenable,
    too_large, // over the caller's max_bytes
    unreadable,
};

// The regular file at path (UTF-8; links followed), as long as it was when
// opened (one that shrinks meanwhile is read as far as it goes), into out.
// Anything but done leaves out empty.
file_read read_regular_file(const std::string& path, std::size_t max_bytes, file_bytes& out);

// A few words for a log line: "missing", "not a regular file", "cannot be
// opened", "too large to read", "cannot be read"; empty for done.
inline const char* file_read_text(file_read result) {
    switch (result) {
    case file_read::done:
        return "";
    case file_read::missing:
        return "missing";
    case file_read::not_regular:
        return "not a regular file";
    case file_read::unopenable:
        return "cannot be opened";
    case file_read::too_large:
        return "too large to read";
    case file_read::unreadable:
        return "cannot be read";
    }
    return "cannot be read";
}
