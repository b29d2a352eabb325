// client_library_windows.h: a screen reader's client library, loaded at run
// time from the executable's folder, so a missing or broken file means only
// that this screen reader is not running.
#pragma once

#include <windows.h>

class client_library {
  public:
    explicit client_library(const wchar_t* file_name);
    ~client_library();
    client_library(const client_library&) = delete;
    client_library& operator=(const client_library&) = delete;

    // The function exported as `name` (or in its stdcall-decorated form,
    // "_name@arg_bytes"); null when the library or the function is missing.
    template <class Fn> Fn find(const char* name, int arg_bytes) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(address(name, arg_bytes)));
    }

  private:
    FARPROC address(const char* name, int arg_bytes) const;
    HMODULE handle = nullptr;
};
