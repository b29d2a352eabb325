// probe_text.h: the Windows test probes' texts from the command line, where
// "\xHH" stands for that byte (a NUL or a byte above 0x7F included).
#pragma once

#include <cstdlib>
#include <string>

inline std::string probe_text(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "\\x") == 0 && i + 3 < s.size()) {
            out += static_cast<char>(std::strtol(s.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}
