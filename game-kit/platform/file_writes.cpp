// file_writes.cpp: the part of the file writes every platform shares.
#include "file_writes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

std::string name_beside(const std::string& path) {
    static std::atomic<std::uint64_t> count{0};
    std::uint64_t mark =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ (++count << 48);
    try {
        std::random_device random;
        mark ^= (static_cast<std::uint64_t>(random()) << 32) ^ random();
    } catch (...) {
        // No source of randomness: the clock and the count still differ
        // from one name to the next, and creating it exclusively keeps it ours.
    }
    static const char digits[] = "0123456789abcdef";
    std::string name = path + ".";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += digits[(mark >> shift) & 0xF];
    return name + ".tmp";
}
