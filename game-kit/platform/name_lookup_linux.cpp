// name_lookup_linux.cpp: resolve_host_blocking through getaddrinfo, the
// addresses made text by getnameinfo.
#include "name_lookup.h"

#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

bool resolve_host_blocking(const std::string& host, std::vector<std::string>& addresses, std::string& why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        why = gai_strerror(rc);
        return false;
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> owner(found, freeaddrinfo);
    for (addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0 &&
            !keep_host_address(addresses, text))
            break;
    }
    return true;
}
