// log.h: the diagnostic log "errors.log". Messages are written as given: no
// time stamp, no prefix, no line end added; callers end lines with "\n".
#pragma once

#include <cstdio>
#include <string>

extern FILE* fi; // the open log, null while closed

// 1 opened, 0 already open or failed. A relative name that cannot be written
// in the current folder is opened in the user's data folder instead.
int log_open(const std::string& file);
void log(const std::string& message);
// Text from outside (a file name, an address) as it may stand inside a log
// line: control characters become \xNN, so it can never start a line.
std::string log_quoted(const std::string& text);
void log_close();
// The last line of a process that cannot end normally: written and flushed
// with the log held, so no other thread writes or closes it meanwhile; then
// the process ends at once with `status`. Safe from any thread.
[[noreturn]] void log_final(const std::string& message, int status);
