/*
 * Finds the local address the system would pick for a connection to a host. It resolves the host,
 * connects a datagram socket to each resolved address in turn and reads the socket's own bound
 * name back as numeric text, so no packet leaves the machine.
 */
#include "line/xmlrpc/RpcAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace RpcAddress {

std::string LocalAddressToward(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return {};
    }
    std::string local;
    // The error is preset so that a host whose addresses all fail to get a socket still reports a
    // reason; a failed connect or getsockname replaces it with the system's error text.
    error = "no route to " + host;
    // The loop stops at the first address that yields a local name. For example, a host resolving
    // to an IPv6 and then an IPv4 address gives the IPv6 local address when that route exists.
    for (addrinfo* a = list; a != nullptr && local.empty(); a = a->ai_next) {
        // Connecting a datagram socket only picks the route and the local address.
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            continue;
        }
        sockaddr_storage at{};
        socklen_t length = sizeof at;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0) {
            char text[INET6_ADDRSTRLEN] = "";
            const void* address =
                at.ss_family == AF_INET6
                    ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&at)->sin6_addr)
                    : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&at)->sin_addr);
            if (inet_ntop(at.ss_family, address, text, sizeof text) != nullptr) {
                local = text;
            }
        } else {
            error = "no route to " + host + ": " + std::strerror(errno);
        }
        close(fd);
    }
    freeaddrinfo(list);
    // A success after earlier failures clears the message those failures left behind.
    if (!local.empty()) {
        error.clear();
    }
    return local;
}

} // namespace RpcAddress
