// file_writes_windows.cpp: the file writes with CreateFileW, which makes a
// new file only where nothing is (CREATE_NEW) and opens a link itself rather
// than its target (FILE_FLAG_OPEN_REPARSE_POINT), and MoveFileExW, which
// renames over an existing file. Names are UTF-8 in the game, wide here.
#include "file_writes.h"

#include "../misc/file_checks.h"

#include <system_error>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace {
constexpr int name_attempts = 8;
// A reader (another copy of the game, a virus scanner) holding the old copy
// open makes the rename fail for as long as it holds it, usually a moment.
constexpr int rename_attempts = 20;
constexpr DWORD rename_pause_ms = 10;

std::string reason(const std::string& what, const std::string& name, DWORD code) {
    return what + " " + name + ": " + std::system_category().message(static_cast<int>(code));
}

bool wide_name(const std::string& name, std::wstring& wide) {
    try {
        wide = std::filesystem::u8path(name).wstring();
        return true;
    } catch (...) {
        return false;
    }
}

bool write_all(HANDLE file, const std::string& text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

HANDLE create_beside(const std::string& path, std::wstring& temporary, std::string& why) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string name = name_beside(path);
        wide_name(name, temporary);
        HANDLE file =
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            why = reason("cannot create", name, code);
            return INVALID_HANDLE_VALUE;
        }
    }
    why = "cannot create a new file beside " + path + ": every name tried was taken";
    return INVALID_HANDLE_VALUE;
}

// Only a regular file, a link (itself) or nothing may be replaced: a folder,
// a device (NUL, CON, COM1) or a pipe at the name is left alone.
bool replaceable(const std::string& path, const std::wstring& target, std::string& why) {
    HANDLE existing = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE)
        return true; // nothing there, or held: the rename says what is wrong
    BY_HANDLE_FILE_INFORMATION info;
    const char* kind = nullptr;
    if (GetFileType(existing) != FILE_TYPE_DISK)
        kind = "a device or a pipe";
    else if (GetFileInformationByHandle(existing, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
             !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        kind = "a folder";
    CloseHandle(existing);
    if (!kind)
        return true;
    why = path + " is " + kind + ", which is never replaced";
    return false;
}

bool move_over(const std::wstring& from, const std::wstring& to, DWORD& code) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || attempt + 1 >= rename_attempts)
            return false;
        Sleep(rename_pause_ms);
    }
}
} // namespace

bool replace_file(const std::string& path, const std::string& text, std::string& why) {
    std::wstring target;
    if (path.empty() || has_nul(path) || path.back() == '/' || path.back() == '\\' || !wide_name(path, target)) {
        why = "the file name is empty, ends in a folder separator, holds a NUL byte or is not UTF-8";
        return false;
    }
    if (!replaceable(path, target, why))
        return false;
    std::wstring temporary;
    HANDLE file = create_beside(path, temporary, why);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // On the disk before the rename: a crash then leaves the old copy or the
    // new one, never an empty file in its place.
    bool done = write_all(file, text) && FlushFileBuffers(file);
    if (!done)
        why = reason("cannot write beside", path, GetLastError());
    if (!CloseHandle(file) && done) {
        why = reason("cannot write beside", path, GetLastError());
        done = false;
    }
    if (done && !replaceable(path, target, why))
        done = false;
    DWORD code = 0;
    if (done && !move_over(temporary, target, code)) {
        why = reason("cannot put the new copy in place of", path, code);
        done = false;
    }
    if (!done)
        DeleteFileW(temporary.c_str());
    return done;
}

std::FILE* open_emptied_regular_file(const std::filesystem::path& path) {
    // The sharing fopen gives; a link is opened as itself, and then refused.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    if (!regular || !SetEndOfFile(file)) {
        CloseHandle(file);
        return nullptr;
    }
    // Text mode, as fopen's "w": line ends are written as Windows has them.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* log_file = _fdopen(fd, "w");
    if (!log_file)
        _close(fd);
    return log_file;
}
