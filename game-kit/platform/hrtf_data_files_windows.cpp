// hrtf_data_files_windows.cpp: nothing to look at on Windows, whose folders
// hold no pipes or devices under file names (pipes live apart, under
// \\.\pipe\): whatever OpenAL Soft finds in its data folders there either
// loads or fails at once.
#include "hrtf_data_files.h"

std::vector<hrtf_data_file> hrtf_data_files() { return {}; }
