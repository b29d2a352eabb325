// log.cpp: the diagnostic log. Buffered on purpose: writes reach the disk when
// the buffer fills, on log_close, or at the normal process exit.
#include "log.h"

#include "user_data_folder.h"

#include <filesystem>
#include <system_error>

FILE* fi = nullptr;

namespace {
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
    return std::fopen((folder / name).string().c_str(), "w");
}
} // namespace

int log_open(const std::string& file) {
    if (fi)
        return 0;
    fi = std::fopen(file.c_str(), "w");
    if (!fi)
        fi = open_in_data_folder(file);
    return fi ? 1 : 0;
}

void log(const std::string& message) {
    if (fi)
        std::fwrite(message.data(), 1, message.size(), fi);
}

void log_close() {
    if (fi) {
        std::fclose(fi);
        fi = nullptr;
    }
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

void log_luabridge(std::string s) { log(s); }
