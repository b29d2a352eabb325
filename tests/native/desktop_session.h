// desktop_session.h: for native tests that need the window, audio and speech
// servers: run outside the harness, the test starts itself again inside one of
// its sessions (tests/harness/kivtest.py), which sets KIV_TEST_DIR.
#pragma once

#include "bindings/window_adapters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// in_session's status inside a session; outside, 0 when the run inside passed.
inline int run_in_desktop_session(int (*in_session)(), const std::string& source_file) {
    if (std::getenv("KIV_TEST_DIR"))
        return in_session();
    std::string harness = source_file.substr(0, source_file.rfind("/native/")) + "/harness/kivtest.py";
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return 1;
    std::string cmd = "python3 '" + harness + "' run '" + self + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}

// Opens the game window as scripts do and gives it the focus, so that keys and
// the pointer reach it; false when no window opened. window is its X id, ""
// when the X server does not show it.
inline bool open_focused_window(const std::string& title, std::string& window) {
    window.clear();
    if (!game_window_luabridge(title, true))
        return false;
    std::string find = "xdotool search --sync --limit 1 --name '^" + title + "$'";
    if (FILE* p = popen(find.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, p))
            window = std::string(line, std::strcspn(line, "\n"));
        pclose(p);
    }
    if (!window.empty()) {
        std::string focus = "xdotool windowfocus --sync " + window + " >/dev/null 2>&1";
        if (std::system(focus.c_str()) != 0)
            window.clear();
    }
    return true;
}
