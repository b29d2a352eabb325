// cpu_name.cpp: get_cpu_name.
#include "cpu_name.h"

#include <cstdlib>
#include <vector>

std::string get_cpu_name() {
    const std::vector<std::string> names = {"Alicia", "April",   "Alonzo",  "Anaya",    "Andrew",   "Anthony", "Osric",
                                            "Burt",   "Cayden",  "Dorothy", "Draken",   "Dave",     "Ember",   "Faye",
                                            "George", "Janet",   "Jenna",   "Jeniffer", "Jeremiah", "Kendell", "Kris",
                                            "Kyle",   "Labesia", "Maggie",  "Mellisa",  "Quenby",   "Rebecca", "Scott",
                                            "Storm",  "Terence", "Tux",     "Tyler",    "Victoria"};
    return names[static_cast<std::size_t>(std::rand() % 33)];
}
