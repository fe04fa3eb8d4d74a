#include "line/Ethernet_COM_Simulator.h"

#include "line/EthernetPack.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

bool ParseIP(const std::string& ip, std::uint32_t& ipLong) {
    ipLong = 0;
    int groups = 0;
    std::size_t pos = 0;
    while (groups < 4) {
        std::size_t end = ip.find('.', pos);
        std::string group =
            ip.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (group.empty() || group.size() > 3 ||
            group.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        int value = std::stoi(group);
        if (value > 255) {
            return false;
        }
        ipLong |= static_cast<std::uint32_t>(value) << (8 * groups);
        ++groups;
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return groups == 4 && std::count(ip.begin(), ip.end(), '.') == 3;
}

sockaddr_in SocketAddress(std::uint32_t ipLong, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    std::uint32_t host = (ipLong & 0xFF) << 24 | (ipLong >> 8 & 0xFF) << 16 |
                         (ipLong >> 16 & 0xFF) << 8 | (ipLong >> 24 & 0xFF);
    a.sin_addr.s_addr = htonl(host);
    return a;
}

std::uint32_t IPLongOf(const sockaddr_in& a) {
    std::uint32_t host = ntohl(a.sin_addr.s_addr);
    return (host >> 24 & 0xFF) | (host >> 16 & 0xFF) << 8 | (host >> 8 & 0xFF) << 16 |
           (host & 0xFF) << 24;
}

// The worker that talks to converters runs at raised priority when the system allows it.
void RaiseThreadPriorityOnce() {
    thread_local bool raised = false;
    if (!raised) {
        raised = true;
        setpriority(PRIO_PROCESS, 0, -10); // may be refused; that is fine
    }
}

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>((left.count() + 999) / 1000);
}

} // namespace

TEthernet_COM_Simulator::~TEthernet_COM_Simulator() {
    Close();
}

bool TEthernet_COM_Simulator::AddAddress(const std::string& ip, int port) {
    std::uint32_t ipLong = 0;
    if (!ParseIP(ip, ipLong) || port < 1 || port > 65535) {
        if (FLog) {
            FLog("converter address ignored: " + ip + ":" + std::to_string(port));
        }
        return false;
    }
    TConverter converter;
    converter.IP = ip;
    converter.Port = static_cast<std::uint16_t>(port);
    converter.IPLong = ipLong;
    std::size_t index = 0;
    while (index < FSockets.size() && FSockets[index].Port != converter.Port) {
        ++index;
    }
    if (index == FSockets.size()) {
        TSocketProperty property;
        property.Port = converter.Port;
        FSockets.push_back(property);
    }
    converter.SocketIndex = index;
    FConverters.push_back(converter);
    return true;
}

bool TEthernet_COM_Simulator::AddStrAddress(const std::string& str) {
    std::size_t colon = str.rfind(':');
    if (colon == std::string::npos) {
        return AddAddress(str, 0);
    }
    std::string portText = str.substr(colon + 1);
    if (portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos) {
        return AddAddress(str.substr(0, colon), 0);
    }
    return AddAddress(str.substr(0, colon), std::stoi(portText));
}

int TEthernet_COM_Simulator::LoadAllIPLongFromStr(const std::string& str) {
    int added = 0;
    std::size_t pos = 0;
    while (pos <= str.size()) {
        std::size_t end = str.find(';', pos);
        std::string entry =
            str.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (entry.size() > 9 && AddStrAddress(entry)) {
            ++added;
        }
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return added;
}

std::string TEthernet_COM_Simulator::GetIPList() const {
    std::string list;
    for (const TConverter& c : FConverters) {
        list += c.IP + ":" + std::to_string(c.Port) + ";";
    }
    return list;
}

void TEthernet_COM_Simulator::ClearAdress() {
    Close();
    FConverters.clear();
    FSockets.clear();
}

bool TEthernet_COM_Simulator::Open() {
    FDropped = 0;
    bool all = true;
    for (std::size_t index = 0; index < FSockets.size(); ++index) {
        TSocketProperty& s = FSockets[index];
        if (s.Open) {
            continue;
        }
        s.BindAddress = FBindAddress;
        s.Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s.Fd < 0) {
            FLastError = errno;
            all = false;
            continue;
        }
        int on = 1;
        setsockopt(s.Fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(s.Port);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (!s.BindAddress.empty() &&
            inet_pton(AF_INET, s.BindAddress.c_str(), &local.sin_addr) != 1) {
            FLastError = EINVAL;
        } else if (bind(s.Fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
            s.Bound = true;
            s.Open = true;
            ConnectToSoleConverter(index);
            continue;
        } else {
            FLastError = errno;
        }
        if (FLog) {
            FLog("cannot bind UDP port " + std::to_string(s.Port) + ": " +
                 std::strerror(FLastError));
        }
        close(s.Fd);
        s.Fd = -1;
        all = false;
    }
    return all && IsAllSocketOpen();
}

// Converters leave the factory with the same UDP port, so two lines often bind the same
// port number; the system then hands an incoming datagram to one of their sockets only.
// A socket that serves one converter is connected to it, and the system gives it that
// converter's datagrams and no other's.
void TEthernet_COM_Simulator::ConnectToSoleConverter(std::size_t socketIndex) {
    const TConverter* sole = nullptr;
    for (const TConverter& c : FConverters) {
        if (c.SocketIndex != socketIndex) {
            continue;
        }
        if (sole != nullptr) {
            return; // several converters: the socket takes what comes and sorts by sender
        }
        sole = &c;
    }
    if (sole == nullptr) {
        return;
    }
    const sockaddr_in peer = SocketAddress(sole->IPLong, sole->Port);
    if (connect(FSockets[socketIndex].Fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) !=
            0 &&
        FLog) {
        FLog("cannot connect to converter " + sole->IP + ":" + std::to_string(sole->Port) + ": " +
             std::strerror(errno));
    }
}

void TEthernet_COM_Simulator::Close() {
    for (TSocketProperty& s : FSockets) {
        if (s.Fd >= 0) {
            close(s.Fd);
        }
        s.Fd = -1;
        s.Bound = false;
        s.Open = false;
    }
}

bool TEthernet_COM_Simulator::IsAllSocketOpen() const {
    if (FConverters.empty()) {
        return false;
    }
    for (const TConverter& c : FConverters) {
        if (!FSockets[c.SocketIndex].Open) {
            return false;
        }
    }
    return true;
}

void TEthernet_COM_Simulator::ClearAllEvents() {
    std::uint8_t buffer[2048];
    for (const TSocketProperty& s : FSockets) {
        if (!s.Open) {
            continue;
        }
        while (recv(s.Fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
        }
    }
}

bool TEthernet_COM_Simulator::Send(std::span<const std::uint8_t> command) {
    RaiseThreadPriorityOnce();
    ClearAllEvents();
    bool sent = false;
    for (const TConverter& c : FConverters) {
        const TSocketProperty& s = FSockets[c.SocketIndex];
        if (!s.Open) {
            continue;
        }
        std::vector<std::uint8_t> datagram = TEthernet_KT50_Pack::Encode(command, FNumber);
        ++FNumber; // 65535 wraps to 0
        sockaddr_in to = SocketAddress(c.IPLong, c.Port);
        if (sendto(s.Fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to) == static_cast<ssize_t>(datagram.size())) {
            sent = true;
        } else {
            FLastError = errno;
        }
    }
    return sent;
}

const TEthernet_COM_Simulator::TConverter*
TEthernet_COM_Simulator::FindConverter(std::uint32_t ipLong, std::uint16_t port) const {
    for (const TConverter& c : FConverters) {
        if (c.IPLong == ipLong && c.Port == port) {
            return &c;
        }
    }
    return nullptr;
}

TStringBytes TEthernet_COM_Simulator::Recv() {
    std::vector<pollfd> polls;
    for (const TSocketProperty& s : FSockets) {
        if (s.Open) {
            polls.push_back(pollfd{s.Fd, POLLIN, 0});
        }
    }
    if (polls.empty()) {
        return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    const Clock::time_point start = Clock::now();
    Clock::time_point deadline = start + std::chrono::milliseconds(FWaitTime);
    // Datagrams from unknown senders may stretch the wait up to twice the wait time.
    const Clock::time_point longest = start + std::chrono::milliseconds(2LL * FWaitTime);
    std::uint8_t buffer[2048];
    for (;;) {
        int wait = RemainingMs(deadline);
        if (wait == 0) {
            return {};
        }
        int r = poll(polls.data(), polls.size(), wait);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return {};
        }
        for (pollfd& p : polls) {
            // A connected socket also reports errors (an unreachable converter); reading
            // takes the error off the socket.
            if (!(p.revents & (POLLIN | POLLERR))) {
                continue;
            }
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(p.fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) {
                continue;
            }
            TEthernet_KT50_Pack pack;
            std::span<const std::uint8_t> datagram(buffer, static_cast<std::size_t>(n));
            if (!TEthernet_KT50_Pack::Decode(datagram, pack) || !pack.IsVersion1() ||
                pack.IsAcknowledgement()) {
                ++FDropped;
                continue;
            }
            if (FindConverter(IPLongOf(from), ntohs(from.sin_port)) == nullptr) {
                ++FDropped;
                deadline = longest;
                continue;
            }
            return TStringBytes(pack.Data);
        }
    }
}
