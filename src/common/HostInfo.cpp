#include "common/HostInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

std::string DottedText(const sockaddr_in* address) {
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) {
        return {};
    }
    return text;
}

std::string AddressOfHostName() {
    const std::string name = LocalHostName();
    if (name.empty()) {
        return {};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return {};
    }
    std::string text = DottedText(reinterpret_cast<const sockaddr_in*>(found->ai_addr));
    freeaddrinfo(found);
    return text;
}

} // namespace

std::string LocalHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string LocalIPAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        std::string text;
        for (const ifaddrs* it = list; it != nullptr && text.empty(); it = it->ifa_next) {
            if (it->ifa_addr != nullptr && it->ifa_addr->sa_family == AF_INET &&
                (it->ifa_flags & IFF_UP) != 0 && (it->ifa_flags & IFF_LOOPBACK) == 0) {
                text = DottedText(reinterpret_cast<const sockaddr_in*>(it->ifa_addr));
            }
        }
        freeifaddrs(list);
        if (!text.empty()) {
            return text;
        }
    }
    return AddressOfHostName();
}
