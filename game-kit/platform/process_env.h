// process_env.h: a process environment variable set for one scope. One source
// per platform implements it (platform/process_env_<os>.cpp).
#pragma once

#include <string>

// Sets `name` to `value` until the end of the scope, unless it is set
// already (a value someone chose is kept). For the main thread, around a
// library call that reads the variable.
class scoped_env_default {
  public:
    scoped_env_default(const char* name, const std::string& value);
    ~scoped_env_default();
    scoped_env_default(const scoped_env_default&) = delete;
    scoped_env_default& operator=(const scoped_env_default&) = delete;

  private:
    const char* name_;
    bool set_ = false;
};
