// espeak_data.h: where the engine's own voice finds its voice data. One
// source per platform (espeak_data_<os>.cpp).
#pragma once

#include <string>

// The folder that holds "espeak-ng-data", or empty for the library's own
// default location.
std::string espeak_data_folder();
