#include "SimPorts.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool Failed(std::string* error, const std::string& what) {
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool TSimPty::Open(std::string* error) {
    Close();
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0)
        return Failed(error, "posix_openpt");
    char name[256];
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0 ||
        ptsname_r(FMaster, name, sizeof name) != 0) {
        Failed(error, "pseudo-terminal setup");
        Close();
        return false;
    }
    FSlavePath = name;
    FSlave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FSlave < 0) {
        Failed(error, "open " + FSlavePath);
        Close();
        return false;
    }
    // Raw mode before anyone writes: with the default line discipline the answers would be
    // echoed back to the simulator as if they were requests.
    termios tio{};
    if (tcgetattr(FSlave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(FSlave, TCSANOW, &tio);
    }
    return true;
}

void TSimPty::Hangup() {
    if (FMaster >= 0)
        close(FMaster);
    FMaster = -1;
}

void TSimPty::Close() {
    if (FSlave >= 0)
        close(FSlave);
    if (FMaster >= 0)
        close(FMaster);
    FSlave = FMaster = -1;
}

bool TSimUdpPort::Open(const std::string& host, int port, std::string* error) {
    Close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        if (error)
            *error = "not an IPv4 address: " + host;
        return false;
    }
    FSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        return Failed(error, "socket");
    int on = 1;
    setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Failed(error, "bind " + host + ":" + std::to_string(port));
        Close();
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    FHost = host;
    return true;
}

void TSimUdpPort::Close() {
    if (FSocket >= 0)
        close(FSocket);
    FSocket = -1;
}
