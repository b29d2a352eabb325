// process_env_windows.cpp: scoped_env_default. The variable it is used for
// is PulseAudio's, which Windows builds do not use: nothing is set.
#include "process_env.h"

scoped_env_default::scoped_env_default(const char* name, const std::string&) : name_(name) {}

scoped_env_default::~scoped_env_default() = default;
