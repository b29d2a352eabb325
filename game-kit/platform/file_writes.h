// file_writes.h: how the game writes its own files. Nothing is ever written
// through a symbolic link or into a pipe or device, and a file replaced whole
// is seen by every reader as the old text or the new, never as part of one.
// One source per platform implements the writes (file_writes_<os>.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

// The most replace_file writes: the largest file the game keeps (a house
// description), so that a script's mistake cannot fill the disk.
constexpr std::size_t most_replaced_bytes = 32 * 1024 * 1024;

// Puts text in path's place (UTF-8; the folder must exist): written to a new
// file of its own name beside it, created exclusively, then renamed over it,
// so that two processes saving at once each put a whole copy there. A link at
// path is replaced, never followed; a folder, pipe, socket or device there is
// never replaced. False with the reason when it cannot be done; path is then
// as it was and the new file gone.
bool replace_file(const std::string& path, const std::string& text, std::string& why);

// path opened for writing and emptied, as fopen's "w" does, when it is a
// regular file or missing (then made); null for a link, a pipe, a device or a
// folder there, which is neither followed, waited on nor changed.
std::FILE* open_emptied_regular_file(const std::filesystem::path& path);

// For the platforms' sources: a name beside path no one else is using now
// (path, then "." and 16 random hexadecimal digits, then ".tmp"; a name too
// long for that keeps only as much of path's last part as fits).
std::string name_beside(const std::string& path);
// Whether a file's own name (no folder) is one name_beside makes.
bool is_name_beside(const std::string& name);

// Removes from folder the new copies that saves killed midway left behind:
// regular files named as name_beside names them, last written over a minute
// ago. How many were removed.
int remove_stale_temporaries(const std::filesystem::path& folder);
