// log.cpp: the diagnostic log. Buffered on purpose: writes reach the disk when
// the buffer fills, on log_close, or at the normal process exit.
#include "log.h"

FILE* fi = nullptr;

int log_open(const std::string& file) {
    if (fi)
        return 0;
    fi = std::fopen(file.c_str(), "w");
    return fi ? 1 : 0;
}

void log(const std::string& message) {
    if (fi)
        std::fwrite(message.data(), 1, message.size(), fi);
}

void log_close() {
    if (fi) {
        std::fclose(fi);
        fi = nullptr;
    }
}

void log_luabridge(std::string s) { log(s); }
