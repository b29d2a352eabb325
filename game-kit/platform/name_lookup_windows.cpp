// name_lookup_windows.cpp: resolve_host_blocking through Winsock's
// getaddrinfo, the addresses made text by getnameinfo. Winsock is started once
// and left to the process's end (LuaSocket starts it too; the count is shared).
#include "name_lookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <mutex>

namespace {

bool winsock_started() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

// gai_strerrorA writes into one static buffer, which lookups on other threads
// would share: the usual failures are named here instead.
std::string lookup_failure(int code) {
    switch (code) {
    case WSAHOST_NOT_FOUND:
        return "no such host";
    case WSATRY_AGAIN:
        return "the name server did not answer";
    case WSANO_DATA:
        return "the name has no address";
    default:
        return "the name lookup failed (Windows sockets error " + std::to_string(code) + ")";
    }
}

} // namespace

bool resolve_host_blocking(const std::string& host, std::vector<std::string>& addresses, std::string& why) {
    if (!winsock_started()) {
        why = "Windows sockets could not be started";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        why = lookup_failure(rc);
        return false;
    }
    std::unique_ptr<addrinfo, void(WSAAPI*)(addrinfo*)> owner(found, freeaddrinfo);
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) == 0 &&
            !keep_host_address(addresses, text))
            break;
    }
    return true;
}
