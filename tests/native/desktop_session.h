// desktop_session.h: for native tests that need the window, audio and speech
// servers: run outside the harness, the test starts itself again inside one of
// its sessions (tests/harness/kivtest.py), which sets KIV_TEST_DIR.
#pragma once

#include <cstdlib>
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
