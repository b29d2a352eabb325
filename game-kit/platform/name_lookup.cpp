// name_lookup.cpp: the time limit of a name lookup. The platform's blocking
// lookup runs on a detached thread of its own; the caller waits for it at most
// the time given, and a thread given up on finishes by itself, its state kept
// alive by the shared pointer it holds.
#include "name_lookup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    std::vector<std::string> addresses;
    std::string why;
};

std::atomic<int> pending_lookups{0};

std::string unusable_name(const std::string& host) {
    if (host.empty())
        return "no host name";
    if (host.size() > most_host_name_bytes)
        return "the host name is longer than " + std::to_string(most_host_name_bytes) + " bytes";
    // Letters, digits, "-", "." and "_" in names, ":" and "%" (a zone) in IPv6
    // addresses: anything else (a path, a blank, a NUL) names no host.
    for (char c : host) {
        bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == ':' || c == '%';
        if (!fits)
            return "a host name holds only letters, digits, \"-\", \".\", \"_\", \":\" and \"%\"";
    }
    return std::string();
}

} // namespace

std::vector<std::string> look_up_host(const std::string& host, double seconds, std::string& why) {
    why = unusable_name(host);
    if (!why.empty())
        return {};
    if (!(seconds >= least_lookup_seconds)) // NaN too
        seconds = least_lookup_seconds;
    if (seconds > most_lookup_seconds)
        seconds = most_lookup_seconds;
    if (pending_lookups.fetch_add(1) >= most_pending_lookups) {
        pending_lookups.fetch_sub(1);
        why = "too many name lookups are still waiting for an answer";
        return {};
    }
    auto state = std::make_shared<lookup>();
    try {
        std::thread([state, host] {
            std::vector<std::string> addresses;
            std::string failure;
            bool ok = resolve_host_blocking(host, addresses, failure);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->ok = ok;
                state->addresses = std::move(addresses);
                state->why = std::move(failure);
                state->done = true;
            }
            state->finished.notify_all();
            pending_lookups.fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        pending_lookups.fetch_sub(1);
        why = "no thread could be started for the name lookup";
        return {};
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->finished.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return state->done; })) {
        why = "timeout";
        return {};
    }
    if (!state->ok) {
        why = state->why.empty() ? std::string("the name does not resolve") : state->why;
        return {};
    }
    if (state->addresses.empty())
        why = "the name has no address";
    return state->addresses;
}

bool keep_host_address(std::vector<std::string>& addresses, const char* text) {
    if (addresses.size() >= most_host_addresses)
        return false;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
        addresses.emplace_back(text);
    return addresses.size() < most_host_addresses;
}
