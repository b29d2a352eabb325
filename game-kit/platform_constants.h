// platform_constants.h: the one-value facts of each platform, one header per
// platform (platform/constants_<os>.h).
#pragma once

#ifdef _WIN32
#include "platform/constants_windows.h"
#else
#include "platform/constants_linux.h"
#endif
