// file_reads_windows.cpp: the whole-file read with CreateFileW, which opens a
// pipe or device at the name without waiting, and GetFileType, which tells a
// disk file from them. Others may go on writing, renaming or deleting the
// file meanwhile, as they can on Linux. Names are UTF-8 in the game, wide here.
#include "file_reads.h"

#include "../misc/file_checks.h"

#include <cstdint>
#include <filesystem>
#include <new>

#include <windows.h>

namespace {
class handle {
  public:
    explicit handle(HANDLE h) : h(h) {}
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;
    ~handle() {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    HANDLE get() const { return h; }

  private:
    HANDLE h;
};

bool wide_name(const std::string& name, std::wstring& wide) {
    try {
        wide = std::filesystem::u8path(name).wstring();
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

file_read read_regular_file(const std::string& path, std::size_t max_bytes, file_bytes& out) {
    out = file_bytes{};
    const std::string problem = regular_file_problem(path);
    if (problem == "missing")
        return file_read::missing;
    if (!problem.empty())
        return file_read::not_regular;
    std::wstring wide;
    if (!wide_name(path, wide))
        return file_read::missing;
    handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? file_read::missing
                                                                            : file_read::unopenable;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return file_read::not_regular;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.get(), &length) || length.QuadPart < 0)
        return file_read::unreadable;
    if (static_cast<std::uint64_t>(length.QuadPart) > max_bytes)
        return file_read::too_large;
    const std::size_t size = static_cast<std::size_t>(length.QuadPart);
    file_bytes read;
    if (size > 0) {
        read.data.reset(new (std::nothrow) unsigned char[size]);
        if (!read.data)
            return file_read::unreadable;
    }
    while (read.size < size) {
        const std::size_t left = size - read.size;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(file.get(), read.data.get() + read.size, chunk, &got, nullptr))
            return file_read::unreadable;
        if (got == 0)
            break; // cut short meanwhile: what was there is the file
        read.size += got;
    }
    out = std::move(read);
    return file_read::done;
}
