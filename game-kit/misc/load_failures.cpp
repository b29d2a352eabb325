// load_failures.cpp: the file names whose failure the log has told this run.
#include "load_failures.h"

#include "debug_messages.h"
#include "log.h"

#include <unordered_set>

namespace {
std::unordered_set<std::string> told;
std::size_t told_bytes = 0;
bool full = false;
} // namespace

void log_sound_load_failure(const std::string& file, const std::string& why) {
    const std::string line = "Could not load sound file " + log_quoted(file) + ": " + why + ".\n";
    if (debug_messages()) {
        log(line);
        return;
    }
    if (full || told.count(file))
        return;
    if (told.size() >= max_remembered_load_failures || file.size() > max_remembered_load_failure_bytes - told_bytes) {
        full = true;
        log("Further sound files that do not load are not logged.\n");
        return;
    }
    told.insert(file);
    told_bytes += file.size();
    log(line);
}
