// espeak_data_linux.cpp: the installed library's own data.
#include "espeak_data.h"

std::string espeak_data_folder() { return std::string(); }
