// speech_worker_linux.cpp: the worker thread's signals and scheduling.
#include "speech_worker_platform.h"

#include <csignal>

#include <pthread.h>
#include <sched.h>

namespace {

// A write to a daemon that has gone raises SIGPIPE in the writing thread;
// blocked here, the write fails with EPIPE instead of ending the process.
void block_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// Woken by every enqueue: as a batch thread it does not preempt the caller
// that woke it, so the caller's enqueue stays a few microseconds.
void yield_to_waker() {
    sched_param param{};
    param.sched_priority = 0;
    // A daemon started from here on demand must not inherit the policy.
    pthread_setschedparam(pthread_self(), SCHED_BATCH | SCHED_RESET_ON_FORK, &param);
}

} // namespace

void prepare_speech_worker_thread() {
    block_sigpipe();
    yield_to_waker();
}

void settle_failed_speech_call() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    timespec none{0, 0};
    while (sigtimedwait(&set, nullptr, &none) == SIGPIPE) {
    }
}
