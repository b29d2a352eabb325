// misc.h: the kit's host services in one include: log, shutdown, game window,
// paths, clipboard, addresses, names and the text viewers.
#pragma once

#include "clipboard.h"
#include "cpu_name.h"
#include "game_window.h"
#include "host_paths.h"
#include "log.h"
#include "shutdown.h"
#include "text_viewers.h"
#include "url_opener.h"
