// command_line_linux.cpp: the arguments as the program got them.
#include "command_line.h"

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }
