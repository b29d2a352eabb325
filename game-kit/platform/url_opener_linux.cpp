// url_opener_linux.cpp: open_url through xdg-open, the address as one argument
// and never through a shell.
#include "url_opener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool open_url(std::string url) {
    if (!openable_address(url))
        return false;
    char prog[] = "xdg-open";
    char* argv[] = {prog, url.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0)
        return false;
    // xdg-open normally hands the address to the desktop's handler and exits,
    // its status saying whether a handler took it. Without a desktop it may run
    // the browser itself: once it has run for a while it counts as started.
    for (int waited_ms = 0; waited_ms < 3000; waited_ms += 10) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 && errno != EINTR)
            return false;
        usleep(10000);
    }
    return true;
}
