// load_failures.h: a sound file that does not load, told in the log as
// "Could not load sound file NAME: WHY.": at every failure while debugging
// (debug_messages.h), else once per file name per run, so that a player's log
// names each silent sound however often the game asks for it.
#pragma once

#include <cstddef>
#include <string>

// A game names tens of sound files, a big one a few hundred; a script trying
// ever new bad names must not grow the remembered names or the log without
// end. Past either bound one line says so, and further failures go unlogged.
constexpr std::size_t max_remembered_load_failures = 1000;
constexpr std::size_t max_remembered_load_failure_bytes = std::size_t{1} << 20;

// why: a few words ("missing", "no decoder reads it"). Main thread only.
void log_sound_load_failure(const std::string& file, const std::string& why);
