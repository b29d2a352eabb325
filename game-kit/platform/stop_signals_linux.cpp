// stop_signals_linux.cpp: SIGTERM and SIGINT end the engine normally.
#include "../misc/stop_request.h"

#include <csignal>

namespace {
void on_stop_signal(int) { request_stop(); }
} // namespace

void install_stop_signals() {
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits come back early: they then see the request.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
