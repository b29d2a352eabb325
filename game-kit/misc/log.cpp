// log.cpp: the diagnostic log. Each line reaches the file when it ends, so
// that a process killed at any moment has logged what it wrote. The main
// thread writes it; the stop watcher may write its last line from another.
#include "log.h"

#include "../platform/file_writes.h"
#include "../platform/user_data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

FILE* fi = nullptr;

namespace {
std::mutex log_lock;

// An installed game's folder is often read-only: a relative log name that
// cannot be written there goes to the user's data folder instead.
FILE* open_in_data_folder(const std::string& file) {
    std::filesystem::path name(file);
    std::filesystem::path folder = user_data_folder();
    if (!name.is_relative() || folder.empty())
        return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return nullptr;
    return open_emptied_regular_file(folder / name);
}
} // namespace

int log_open(const std::string& file) {
    std::lock_guard<std::mutex> hold(log_lock);
    if (fi)
        return 0;
    // Never through a link, nor into a pipe (which would also hang the start):
    // the log's place is then taken to be unwritable.
    fi = open_emptied_regular_file(std::filesystem::path(file));
    if (!fi)
        fi = open_in_data_folder(file);
    return fi ? 1 : 0;
}

void log(const std::string& message) {
    std::lock_guard<std::mutex> hold(log_lock);
    if (!fi)
        return;
    std::fwrite(message.data(), 1, message.size(), fi);
    // Not _IOLBF: Windows' C library buffers such a stream whole.
    if (message.find('\n') != std::string::npos)
        std::fflush(fi);
}

void log_close() {
    std::lock_guard<std::mutex> hold(log_lock);
    if (fi) {
        std::fclose(fi);
        fi = nullptr;
    }
}

void log_final(const std::string& message, int status) {
    // Never released: the process ends holding it.
    log_lock.lock();
    if (fi) {
        std::fwrite(message.data(), 1, message.size(), fi);
        std::fflush(fi);
    }
    std::_Exit(status);
}

std::string log_quoted(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}
