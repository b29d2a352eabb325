// process_env_linux.cpp: scoped_env_default with POSIX setenv.
#include "process_env.h"

#include <cstdlib>

scoped_env_default::scoped_env_default(const char* name, const std::string& value) : name_(name) {
    // A variable already present leaves set_ false, so the destructor removes only what this
    // object put there.
    if (std::getenv(name) == nullptr)
        set_ = setenv(name, value.c_str(), 0) == 0;
}

scoped_env_default::~scoped_env_default() {
    if (set_)
        unsetenv(name_);
}
