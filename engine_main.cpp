// engine_main.cpp: entry of the game. The start expression does the rest.
#include "engine_host.h"

int main(int argc, char** argv) { return run_engine(argc, argv, nullptr); }
