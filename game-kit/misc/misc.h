// misc.h: the kit's host services in one include. What it gathers:
//   log.h             the diagnostic log "errors.log"
//   debug_messages.h  whether quiet failures are logged (kiv-run, --debug)
//   game_window.h     Allegro, audio, codecs, keyboard and the game window
//   allegro_system.h  the Allegro system installed on demand
//   shutdown.h        the engine taken down in its fixed order
//   stop_request.h    SIGTERM, SIGINT and their Windows kin end it normally
//   rest.h            waiting while the fades go on
//   host_paths.h      the user data and resources folders
//   file_checks.h     what a loader asks of a name before opening it
//   player_settings.h the volumes, voice speed and menu positions, saved
//   clipboard.h       text put on the clipboard
//   cpu_name.h        a computer player's first name
//   text_display.h    a line drawn large for a sighted helper
//   text_viewers.h    the manual and credits viewers
// with the platform's url_opener.h, which the host functions bind beside them.
#pragma once

#include "../platform/url_opener.h"
#include "allegro_system.h"
#include "clipboard.h"
#include "cpu_name.h"
#include "debug_messages.h"
#include "file_checks.h"
#include "game_window.h"
#include "host_paths.h"
#include "log.h"
#include "../settings/player_settings.h"
#include "rest.h"
#include "shutdown.h"
#include "stop_request.h"
#include "text_display.h"
#include "text_viewers.h"
