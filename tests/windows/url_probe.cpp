// url_probe.cpp: open_url on its own, for the Windows tests under Wine. Each
// argument is one address ("\xHH" stands for that byte); prints
// "open_url N: true|false" for the Nth.
#include "game-kit/platform/url_opener.h"
#include "tests/windows/probe_text.h"

#include <cstdio>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::printf("open_url %d: %s\n", i, open_url(probe_text(argv[i])) ? "true" : "false");
        std::fflush(stdout);
    }
    return 0;
}
