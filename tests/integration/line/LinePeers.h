#pragma once
// Small device peers the transport tests drive directly: the far end of a pseudo-terminal
// and a UDP socket standing in for an Ethernet converter.

#include "DeviceFrames.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using TBytes = std::vector<std::uint8_t>;
// Returns the bytes to send back (empty = stay silent).
using TDeviceHandler = std::function<TBytes(const DeviceFrames::TReceivedRequest&)>;

// Waits for a condition without fixed sleeps; generous limit for loaded machines.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::seconds(10));

// The master side of a pseudo-terminal; the transport opens SlavePath(). The peer also
// holds the slave open (raw, never read) for its whole life: after a hang-up the path is
// gone, and the kernel cannot give its number to another test's pseudo-terminal, which a
// transport reopening the old path would otherwise open.
class TPtyPeer {
public:
    TPtyPeer();
    ~TPtyPeer();
    const std::string& SlavePath() const { return FSlavePath; }
    // Serve requests on a thread: every complete frame goes to the handler, whose answer
    // is written after `turnaround`.
    void Serve(TDeviceHandler handler,
               std::chrono::milliseconds turnaround = std::chrono::milliseconds(20));
    void WriteRaw(const TBytes& bytes);
    // Closes the master side: the slave sees a hang-up and its path disappears.
    void Hangup();
    std::vector<TBytes> Received();

private:
    void Run();
    int FMaster = -1;
    int FSlavePin = -1;
    std::string FSlavePath;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    TDeviceHandler FHandler;
    std::chrono::milliseconds FTurnaround{20};
    std::mutex FLock;
    std::vector<TBytes> FReceived;
};

// A UDP socket bound to address:port (SO_REUSEADDR, so it can share the port number with
// the transport on another address).
class TUdpPeer {
public:
    TUdpPeer(const std::string& address, std::uint16_t port);
    ~TUdpPeer();
    bool IsOpen() const { return FSocket >= 0; }
    // Waits for one datagram; false on timeout. from/fromPort: the sender.
    bool Receive(TBytes& datagram, std::string& from, std::uint16_t& fromPort,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
    void SendTo(const TBytes& datagram, const std::string& address, std::uint16_t port);

private:
    int FSocket = -1;
};

// A converter datagram: 0x10, length, counter high, counter low, type, payload.
TBytes KT50Pack(const TBytes& payload, std::uint16_t number, std::uint8_t version = 0x10,
                std::uint8_t type = 0x10);
