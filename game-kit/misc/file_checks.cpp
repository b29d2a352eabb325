// file_checks.cpp: name checks shared by the loaders.
#include "file_checks.h"

#include <filesystem>
#include <system_error>

bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool is_regular_file(const std::string& path) {
    if (path.empty() || has_nul(path))
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

std::string regular_file_problem(const std::string& path) {
    if (is_regular_file(path))
        return "";
    if (path.empty() || has_nul(path))
        return "missing"; // no file can have that name
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::u8path(path), ec) ? "not a regular file" : "missing";
}
