// stop_signals_linux.cpp: SIGTERM and SIGINT end the engine normally, or
// after the grace if a script is busy where no hook runs. The one thread the
// engine starts is the watcher that waits out that grace: a signal handler
// may do no more than post a semaphore.
#include "../misc/stop_request.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include <semaphore.h>

namespace {
sem_t stop_posted;

void on_stop_signal(int) {
    const int saved = errno;
    request_stop();
    sem_post(&stop_posted);
    errno = saved;
}

void watch() {
    while (sem_wait(&stop_posted) != 0 && errno == EINTR) {
    }
    end_after_stop_grace();
}
} // namespace

void install_stop_signals() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    sem_init(&stop_posted, 0, 0);
    try {
        // Never joined: it sleeps until a stop, then the process ends.
        std::thread(watch).detach();
    } catch (const std::system_error&) {
        // Without it a stop still ends every script that reaches a step.
    }

    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits come back early: they then see the request.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
