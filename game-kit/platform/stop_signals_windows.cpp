// stop_signals_windows.cpp: Ctrl+C, Ctrl+Break and closing the console end
// the engine normally, or after the grace if a script is busy where no hook
// runs. The system calls the handler on a thread of its own, which waits out
// that grace.
#include "../misc/stop_request.h"

#include <windows.h>

namespace {
BOOL WINAPI on_console_event(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        request_stop();
        end_after_stop_grace();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        request_stop();
        end_after_stop_grace();
        // The process ends when this returns: give the main thread the rest
        // of its exit first (Windows allows a few seconds).
        Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void install_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }
