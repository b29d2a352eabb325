// cpu_name.h: a random first name for a computer-controlled player.
#pragma once

#include <string>

std::string get_cpu_name(); // one of 33 names, from the unseeded rand()
