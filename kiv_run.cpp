// kiv_run.cpp: the engine for mini-game authors and tests. It runs the Lua file
// named by its first argument instead of the start expression; kiv.arg still
// holds every argument, program first.
#include "engine_host.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Line by line, so a test's output survives an abnormal end.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SCRIPT.lua [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    return run_engine(argc, argv, argv[1]);
}
