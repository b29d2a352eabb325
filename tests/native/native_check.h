// native_check.h: named checks for the native tests, with the closing
// "N passed, M failed" line.
#pragma once

#include <cstdio>
#include <string>

namespace native_check {
inline int passed = 0;
inline int failed = 0;
} // namespace native_check

// The condition first and the name after, as the Lua and Python tests take them.
inline void check(bool ok, const std::string& name, const std::string& detail = "") {
    if (ok) {
        ++native_check::passed;
        std::printf("ok     %s\n", name.c_str());
    } else {
        ++native_check::failed;
        std::printf("FAILED %s\n", name.c_str());
        if (!detail.empty())
            std::printf("  %s\n", detail.c_str());
    }
}

// Prints the closing line; the process's exit status.
inline int finish_checks() {
    std::printf("%d passed, %d failed\n", native_check::passed, native_check::failed);
    return native_check::failed ? 1 : 0;
}
