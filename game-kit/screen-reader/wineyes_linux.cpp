// wineyes_linux.cpp: Window-Eyes exists only on Windows; here it is never running.
#include "not_running_backend.h"

std::unique_ptr<speech_backend> make_wineyes_backend() { return std::make_unique<not_running_backend>(); }
