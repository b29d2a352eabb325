// file_reads_linux.cpp: the whole-file read with open(2), O_NONBLOCK so that
// a FIFO put at the name opens at once instead of waiting for a writer, then
// fstat(2) on what was opened.
#include "file_reads.h"

#include "../misc/file_checks.h"

#include <cerrno>
#include <cstdint>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class descriptor {
  public:
    explicit descriptor(int fd) : fd(fd) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    ~descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    int get() const { return fd; }

  private:
    int fd;
};
} // namespace

file_read read_regular_file(const std::string& path, std::size_t max_bytes, file_bytes& out) {
    out = file_bytes{};
    // Looked at by name first, so that in the usual case nothing but a
    // regular file is ever opened (opening some devices does something).
    const std::string problem = regular_file_problem(path);
    if (problem == "missing")
        return file_read::missing;
    if (!problem.empty())
        return file_read::not_regular;
    descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? file_read::missing : file_read::unopenable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return file_read::unopenable;
    if (!S_ISREG(st.st_mode))
        return file_read::not_regular;
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes)
        return file_read::too_large;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    file_bytes read;
    if (size > 0) {
        read.data.reset(new (std::nothrow) unsigned char[size]);
        if (!read.data)
            return file_read::unreadable;
    }
    while (read.size < size) {
        const ssize_t n = ::read(fd.get(), read.data.get() + read.size, size - read.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return file_read::unreadable;
        if (n == 0)
            break; // cut short meanwhile: what was there is the file
        read.size += static_cast<std::size_t>(n);
    }
    out = std::move(read);
    return file_read::done;
}
