#pragma once
// The two ends a simulated line is served on: a pseudo-terminal whose slave side the
// program opens as its serial port, and a UDP socket that plays an Ethernet-to-RS-485
// converter. Both are non-blocking; the serving thread polls them.

#include <cstdint>
#include <string>

class TSimPty {
public:
    TSimPty() = default;
    TSimPty(const TSimPty&) = delete;
    TSimPty& operator=(const TSimPty&) = delete;
    ~TSimPty() { Close(); }

    // Opens the master side and keeps the slave open in raw mode, so the pair survives
    // the program closing and reopening its port.
    bool Open(std::string* error);
    // The device side goes away: the master closes, so the program's port sees a hang-up
    // and the slave path disappears. The slave stays held until Close(): while it is, the
    // kernel cannot hand the same /dev/pts number to another pseudo-terminal, which a
    // program still reopening the old path would otherwise open and talk to.
    void Hangup();
    void Close();
    int MasterFd() const { return FMaster; }
    const std::string& SlavePath() const { return FSlavePath; }

private:
    int FMaster = -1;
    int FSlave = -1;
    std::string FSlavePath;
};

class TSimUdpPort {
public:
    TSimUdpPort() = default;
    TSimUdpPort(const TSimUdpPort&) = delete;
    TSimUdpPort& operator=(const TSimUdpPort&) = delete;
    ~TSimUdpPort() { Close(); }

    // Binds host:port (port 0 = any free port). SO_REUSEADDR lets the program's own socket
    // share the port number on another local address, as a converter and its master do.
    bool Open(const std::string& host, int port, std::string* error);
    void Close();
    int Fd() const { return FSocket; }
    int Port() const { return FPort; }
    const std::string& Host() const { return FHost; }

private:
    int FSocket = -1;
    int FPort = 0;
    std::string FHost;
};
