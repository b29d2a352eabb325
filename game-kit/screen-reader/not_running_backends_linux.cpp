// not_running_backends_linux.cpp: the screen readers and voices that exist
// only on Windows; here they are never running.
#include "not_running_backend.h"

std::unique_ptr<speech_backend> make_nvda_backend() { return std::make_unique<not_running_backend>(); }
std::unique_ptr<speech_backend> make_jaws_backend() { return std::make_unique<not_running_backend>(); }
std::unique_ptr<speech_backend> make_wineyes_backend() { return std::make_unique<not_running_backend>(); }
std::unique_ptr<speech_backend> make_sa_backend() { return std::make_unique<not_running_backend>(); }
std::unique_ptr<speech_backend> make_sapi_backend() { return std::make_unique<not_running_backend>(); }
std::unique_ptr<speech_backend> make_dolphin_backend() { return std::make_unique<not_running_backend>(); }
