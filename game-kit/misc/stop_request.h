// stop_request.h: ending the engine through its normal shutdown when the
// system asks it to stop (SIGTERM or SIGINT; on Windows Ctrl+C, Ctrl+Break or
// the console closing). Every wait of the engine returns early once a stop is
// asked, and the script is stopped at its next step with an error that every
// protected call passes on; the start expression then ends, the state is
// closed and Allegro goes down, as after any run. LuaJIT calls no hook inside
// compiled code, so a script busy there never reaches that step: a script
// still running stop_grace_ms after the request is cut short, with a last
// line in the log.
#pragma once

#include <string>

struct lua_State;

// Long enough for a script stopped in a wait to leave and its state to close
// (under 0.1 s in the game, under the sanitizers too), short enough that a
// busy one still ends within a second of the request.
constexpr int stop_grace_ms = 700;
// A stop ends the process within a second, whatever the shutdown still does
// then: the log is flushed and the process ends with the stop's status.
constexpr int shutdown_limit_ms = 950;

// The state a stop interrupts; null before the engine runs and after it.
void watch_for_stop(lua_State* L);
// For an author's run (kiv-run), before `script_file` runs in L: where the
// script was when the stop came is kept. The stop's hook, inside the state,
// takes its traceback; a loop LuaJIT compiled runs no hook, so each trace the
// compiler starts notes its place (file, line, function) as it starts, and
// the watcher reads that note, never the state, to say where the script was
// busy (on standard error, before the log's last line).
void note_where_stopped(lua_State* L, const char* script_file);
// The traceback the stop's hook took, headed "Stopped on request."; "" when
// no hook ran or nothing was noted. For the main thread.
std::string stop_traceback();
// Safe in a signal handler: a flag and a debug hook.
void request_stop();
// For every wait of the engine: true once a stop is asked.
bool stop_requested();
// The script state is closed: no script runs any more, and the grace no
// longer ends the process (the rest of the shutdown is the engine's own).
void scripts_ended();
// For the platform's stop watcher, on a thread other than the main one, once
// a stop is asked: waits out the grace, then ends the process unless the
// scripts ended; ends it anyway at shutdown_limit_ms. A second call changes
// nothing.
void end_after_stop_grace();

// Platform: routes the system's stop requests to request_stop and, from a
// thread of their own, to end_after_stop_grace
// (platform/stop_signals_<os>.cpp).
void install_stop_signals();
