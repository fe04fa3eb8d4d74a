#include "LinePeers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TPtyPeer::TPtyPeer() {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster >= 0 && grantpt(FMaster) == 0 && unlockpt(FMaster) == 0) {
        char name[128];
        if (ptsname_r(FMaster, name, sizeof name) == 0) {
            FSlavePath = name;
            FSlavePin = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    // Raw from the start: the default line discipline would echo answers back as requests.
    termios tio{};
    if (FSlavePin >= 0 && tcgetattr(FSlavePin, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(FSlavePin, TCSANOW, &tio);
    }
}

TPtyPeer::~TPtyPeer() {
    FStop = true;
    if (FThread.joinable()) {
        FThread.join();
    }
    if (FMaster >= 0) {
        close(FMaster);
    }
    if (FSlavePin >= 0) {
        close(FSlavePin);
    }
}

void TPtyPeer::Serve(TDeviceHandler handler, std::chrono::milliseconds turnaround) {
    FHandler = std::move(handler);
    FTurnaround = turnaround;
    FThread = std::thread([this] { Run(); });
}

void TPtyPeer::WriteRaw(const TBytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(FMaster, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void TPtyPeer::Hangup() {
    FStop = true;
    if (FThread.joinable()) {
        FThread.join();
    }
    if (FMaster >= 0) {
        close(FMaster);
    }
    FMaster = -1;
}

std::vector<TBytes> TPtyPeer::Received() {
    std::lock_guard lock(FLock);
    return FReceived;
}

void TPtyPeer::Run() {
    TBytes pending;
    TSessionKeys keys;
    while (!FStop) {
        pollfd p{FMaster, POLLIN, 0};
        int r = poll(&p, 1, 20);
        if (r <= 0 || !(p.revents & POLLIN)) {
            if (r > 0) {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(5)); // an error, not data: do not spin
            }
            continue;
        }
        std::uint8_t buffer[512];
        ssize_t n = read(FMaster, buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        pending.insert(pending.end(), buffer, buffer + n);
        for (;;) {
            std::size_t size = DeviceFrames::ExpectedFrameSize(pending);
            if (size == 0 || pending.size() < size) {
                break;
            }
            TBytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
            {
                std::lock_guard lock(FLock);
                FReceived.push_back(frame);
            }
            DeviceFrames::TReceivedRequest request = DeviceFrames::CheckRequest(frame, keys);
            TBytes answer = FHandler ? FHandler(request) : TBytes{};
            if (!answer.empty()) {
                std::this_thread::sleep_for(FTurnaround);
                WriteRaw(answer);
            }
        }
    }
}

TUdpPeer::TUdpPeer(const std::string& address, std::uint16_t port) {
    FSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(FSocket);
        FSocket = -1;
    }
}

TUdpPeer::~TUdpPeer() {
    if (FSocket >= 0) {
        close(FSocket);
    }
}

bool TUdpPeer::Receive(TBytes& datagram, std::string& from, std::uint16_t& fromPort,
                       std::chrono::milliseconds limit) {
    pollfd p{FSocket, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) {
        return false;
    }
    std::uint8_t buffer[2048];
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ssize_t n = recvfrom(FSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &len);
    if (n < 0) {
        return false;
    }
    datagram.assign(buffer, buffer + n);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    from = text;
    fromPort = ntohs(a.sin_port);
    return true;
}

void TUdpPeer::SendTo(const TBytes& datagram, const std::string& address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    sendto(FSocket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

TBytes KT50Pack(const TBytes& payload, std::uint16_t number, std::uint8_t version,
                std::uint8_t type) {
    TBytes d(5 + payload.size());
    d[0] = version;
    d[1] = static_cast<std::uint8_t>(payload.size());
    d[2] = static_cast<std::uint8_t>(number >> 8);
    d[3] = static_cast<std::uint8_t>(number & 0xFF);
    d[4] = type;
    std::copy(payload.begin(), payload.end(), d.begin() + 5);
    return d;
}
