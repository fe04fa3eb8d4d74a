#pragma once
// TEthernet_COM_Simulator: the UDP side of an Ethernet-to-RS-485 converter link. Each frame
// goes to every configured converter as one datagram; the first valid data datagram from a
// configured converter is the answer. Converters on the same UDP port share one socket,
// bound to that port number locally (with SO_REUSEADDR, so a converter simulated on
// another loopback address of the same machine can use the same port number).

#include "common/StringBytes.h"
#include "line/CommVeltaAbstract.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TEthernet_COM_Simulator {
public:
    struct TConverter {
        std::string IP;
        std::uint16_t Port = 0;
        std::uint32_t IPLong = 0; // first group in the lowest byte
        std::size_t SocketIndex = 0;
    };
    struct TSocketProperty {
        std::uint16_t Port = 0;
        std::string BindAddress; // empty = any local address
        bool Bound = false;
        bool Open = false;
        int Fd = -1;
    };

    TEthernet_COM_Simulator() = default;
    ~TEthernet_COM_Simulator();
    TEthernet_COM_Simulator(const TEthernet_COM_Simulator&) = delete;
    TEthernet_COM_Simulator& operator=(const TEthernet_COM_Simulator&) = delete;

    // Dotted IP (four groups of digits 0..255) and port 1..65535; false when malformed.
    bool AddAddress(const std::string& ip, int port);
    // "IP:port".
    bool AddStrAddress(const std::string& str);
    // "IP:port;IP:port;..."; entries of 9 characters or fewer are ignored. Returns how
    // many converters were added.
    int LoadAllIPLongFromStr(const std::string& str);
    // "IP:port;" per converter.
    std::string GetIPList() const;
    void ClearAdress();

    bool Open();
    void Close();
    // False as well when no converter is configured: there is nothing to talk to.
    bool IsAllSocketOpen() const;

    // Sends the frame to every converter whose socket is open (pending datagrams are
    // dropped first). False when nothing could be sent.
    bool Send(std::span<const std::uint8_t> command);
    // Waits up to the wait time for an answer; an uninitialised value on timeout.
    TStringBytes Recv();
    void ClearAllEvents();

    void SetWaitTime(int ms) { FWaitTime = ms < 0 ? 0 : ms; }
    int GetWaitTime() const { return FWaitTime; }
    // Local address the sockets bind to (empty = any); takes effect at the next Open.
    void SetBindAddress(std::string address) { FBindAddress = std::move(address); }
    std::uint16_t Number() const { return FNumber; }
    const std::vector<TConverter>& Converters() const { return FConverters; }
    const std::vector<TSocketProperty>& Sockets() const { return FSockets; }
    // Datagrams dropped since the last Open (acknowledgements, wrong version or sender,
    // malformed); for logs and tests.
    int DroppedCount() const { return FDropped; }
    int LastError() const { return FLastError; }
    void SetLog(TLineLog log) { FLog = std::move(log); }

private:
    const TConverter* FindConverter(std::uint32_t ipLong, std::uint16_t port) const;
    void ConnectToSoleConverter(std::size_t socketIndex);

    std::vector<TConverter> FConverters;
    std::vector<TSocketProperty> FSockets;
    std::string FBindAddress;
    std::uint16_t FNumber = 65535;
    int FWaitTime = 500;
    int FDropped = 0;
    int FLastError = 0;
    TLineLog FLog;
};
