// engine_host.h: the program's life from start-up to shutdown, shared by the
// game (which runs the start expression) and kiv-run (which runs a file).
#pragma once

// Runs steps 2 to 10 of the start-up and shutdown order. With `script_file`
// null the start expression runs, and 0 is returned; otherwise that file, and
// 1 is returned when it did not run to its end (a script error escaped; a
// stop asked by the system is a normal end).
int run_engine(int argc, char** argv, const char* script_file);
