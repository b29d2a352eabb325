// jaws_linux.cpp: JAWS exists only on Windows; here it is never running.
#include "not_running_backend.h"

std::unique_ptr<speech_backend> make_jaws_backend() { return std::make_unique<not_running_backend>(); }
