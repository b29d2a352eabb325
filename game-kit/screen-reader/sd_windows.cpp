// sd_windows.cpp: Speech Dispatcher has no Windows form; here it is never running.
#include "not_running_backend.h"

std::unique_ptr<speech_backend> make_sd_backend() { return std::make_unique<not_running_backend>(); }
