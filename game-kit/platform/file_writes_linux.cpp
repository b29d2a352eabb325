// file_writes_linux.cpp: the file writes with open(2) flags that refuse links
// and pipes, and rename(2), which replaces a link at the target without
// following it. rename(2) would as readily replace a device or a pipe, taking
// the system's own name (as root, /dev/zero): what is there is looked at first.
#include "file_writes.h"

#include "../misc/file_checks.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Another process may hold a name just made; after this many the folder is
// taken to be the trouble.
constexpr int name_attempts = 8;

std::string reason(const std::string& what, const std::string& name) {
    return what + " " + name + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string& text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        next += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Made exclusively, so that it is ours alone: a link, pipe or file someone
// left at that name makes the next name be tried.
int create_beside(const std::string& path, std::string& temporary, std::string& why) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        temporary = name_beside(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            why = reason("cannot create", temporary);
            return -1;
        }
    }
    why = "cannot create a new file beside " + path + ": every name tried was taken";
    return -1;
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Only a regular file, a link (itself) or nothing may be replaced.
bool replaceable(const std::string& path, std::string& why) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        why = reason("cannot look at", path);
        return false;
    }
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return true;
    why = path + " is " + kind_of(st.st_mode) + ", which is never replaced";
    return false;
}
} // namespace

bool replace_file(const std::string& path, const std::string& text, std::string& why) {
    if (path.empty() || has_nul(path) || path.back() == '/') {
        why = "the file name is empty, ends in a folder separator or holds a NUL byte";
        return false;
    }
    if (!replaceable(path, why))
        return false;
    std::string temporary;
    const int fd = create_beside(path, temporary, why);
    if (fd < 0)
        return false;
    bool done = write_all(fd, text);
    if (!done)
        why = reason("cannot write", temporary);
    // On the disk before the rename: a crash then leaves the old copy or the
    // new one, never an empty file in its place.
    if (done && ::fsync(fd) != 0 && errno != EINVAL) {
        why = reason("cannot write", temporary);
        done = false;
    }
    if (::close(fd) != 0 && done) {
        why = reason("cannot write", temporary);
        done = false;
    }
    // Again at the last moment: the new copy took a while to write.
    if (done && !replaceable(path, why))
        done = false;
    if (done && ::rename(temporary.c_str(), path.c_str()) != 0) {
        why = reason("cannot put the new copy in place of", path);
        done = false;
    }
    if (!done)
        ::unlink(temporary.c_str());
    return done;
}

std::FILE* open_emptied_regular_file(const std::filesystem::path& path) {
    // Non-blocking, or opening a pipe would wait for its reader forever.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0 || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file)
        ::close(fd);
    return file;
}
