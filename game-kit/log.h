// log.h: the diagnostic log "errors.log". Messages are written as given: no
// time stamp, no prefix, no line end added; callers end lines with "\n".
#pragma once

#include <cstdio>
#include <string>

extern FILE* fi; // the open log, null while closed

int log_open(const std::string& file); // 1 opened, 0 already open or failed
void log(const std::string& message);
void log_close();

void log_luabridge(std::string s); // kiv.log
