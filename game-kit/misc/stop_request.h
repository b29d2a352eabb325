// stop_request.h: ending the engine through its normal shutdown when the
// system asks it to stop (SIGTERM or SIGINT; on Windows Ctrl+C, Ctrl+Break or
// the console closing). Every wait of the engine returns early once a stop is
// asked, and the script is stopped at its next step with an error that every
// protected call passes on; the start expression then ends, the state is
// closed and Allegro goes down, as after any run.
#pragma once

struct lua_State;

// The state a stop interrupts; null before the engine runs and after it.
void watch_for_stop(lua_State* L);
// Safe in a signal handler: a flag and a debug hook.
void request_stop();
// For every wait of the engine: true once a stop is asked.
bool stop_requested();

// Platform: routes the system's stop requests to request_stop
// (platform/stop_signals_<os>.cpp).
void install_stop_signals();
