// platform_constants.h: the one-value facts of each platform, one header per
// platform (constants_<os>.h).
#pragma once

#ifdef _WIN32
#include "constants_windows.h"
#else
#include "constants_linux.h"
#endif
