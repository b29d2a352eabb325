// name_lookup.h: a host name's addresses, looked up with a time limit, which
// the system's resolver does not take. The platform's lookup is
// name_lookup_<os>.cpp; the limit and the bounds are name_lookup.cpp's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t most_host_name_bytes = 253; // the longest name DNS carries
constexpr double least_lookup_seconds = 0.01;
constexpr double most_lookup_seconds = 10;
constexpr std::size_t most_host_addresses = 16;
// Lookups given up on still run until the resolver answers; beyond this many
// at once a new one fails at once, so a loop of them cannot pile up threads.
constexpr int most_pending_lookups = 4;

// The numeric addresses of host (IPv4 dotted, IPv6 text), in the resolver's
// order, at most most_host_addresses; empty and why set when the name does not
// resolve, is unusable, or takes longer than seconds (limited to
// least_lookup_seconds ... most_lookup_seconds; why is then "timeout").
std::vector<std::string> look_up_host(const std::string& host, double seconds, std::string& why);

// The platform's lookup: blocks until the resolver answers. True when it
// answered, with the addresses it gave kept through keep_host_address (none,
// when none could be made text); else false and why.
bool resolve_host_blocking(const std::string& host, std::vector<std::string>& addresses, std::string& why);

// For the platform's lookup: adds one numeric address unless the list holds it
// already; false once the list is full (most_host_addresses).
bool keep_host_address(std::vector<std::string>& addresses, const char* text);
