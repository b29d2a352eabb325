// command_line.h: the program's arguments as scripts see them (kiv.arg), in
// UTF-8. One source per platform (command_line_<os>.cpp): Linux
// passes argv on; Windows reads its wide command line, since argv there is
// in the ANSI code page and loses what it cannot hold.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> program_arguments(int argc, char** argv);
