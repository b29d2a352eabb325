// url_opener_windows.cpp: open_url through the shell's "open" verb, which
// hands the address to the player's browser (or the handler of its scheme)
// and returns at once.
#include "url_opener.h"

#include <windows.h>

#include <shellapi.h>

bool open_url(std::string url) {
    if (!openable_address(url))
        return false;
    auto r = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, 0));
    return r > 32;
}
