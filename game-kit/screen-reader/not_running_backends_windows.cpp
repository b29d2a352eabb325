// not_running_backends_windows.cpp: the speech services that have no Windows
// form; here they are never running.
#include "not_running_backend.h"

std::unique_ptr<speech_backend> make_sd_backend() { return std::make_unique<not_running_backend>(); }
