// stop_signals_windows.cpp: Ctrl+C, Ctrl+Break and closing the console end
// the engine normally.
#include "../misc/stop_request.h"

#include <windows.h>

namespace {
BOOL WINAPI on_console_event(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        request_stop();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        request_stop();
        // The process ends when this returns: give the main thread its
        // shutdown first (Windows allows a few seconds).
        Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void install_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }
