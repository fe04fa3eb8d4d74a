#pragma once
// The master side for the simulator's tests: writes requests built with the line frames
// over a real pseudo-terminal or a loopback UDP socket and checks the answers the way the
// line engine does.

#include "common/StringBytes.h"
#include "line/LineFrames.h"
#include "line/SessionKeys.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

struct TSimExchange {
    std::vector<std::uint8_t> FWire; // answer bytes as received (empty: no answer)
    LineFrames::TAnswerCheck FCheck;
    bool Answered() const { return !FWire.empty(); }
    bool Ok() const { return FCheck.Result == LineFrames::AC_OK; }
    // Answer code and data in clear.
    std::vector<std::uint8_t> Payload() const {
        return LineFrames::AnswerPayload(FCheck.Answer).AsBytes();
    }
};

class TSimTestClient {
public:
    virtual ~TSimTestClient() = default;

    static std::unique_ptr<TSimTestClient> Pty(const std::string& slavePath);
    // Binds localHost:localPort (port 0 = any) with SO_REUSEADDR and talks to host:port.
    static std::unique_ptr<TSimTestClient> Udp(const std::string& host, int port,
                                               const std::string& localHost = "127.0.0.1",
                                               int localPort = 0);

    TSessionKeys FKeys;
    bool FCodeSession = false;

    // Seals the request (keys, scrambling, CRC), writes it and checks what comes back.
    TSimExchange Exchange(const TStringBytes& request, std::chrono::milliseconds wait = 5000ms);
    // Writes the request and expects nothing back within `quiet`.
    bool ExpectNoAnswer(const TStringBytes& request, std::chrono::milliseconds quiet = 300ms);
    // Bytes as they stand (no sealing).
    virtual void WriteRaw(const std::vector<std::uint8_t>& bytes) = 0;
    // One answer frame, or empty after `wait`.
    virtual std::vector<std::uint8_t> ReadAnswer(std::chrono::milliseconds wait) = 0;

protected:
    TStringBytes Seal(const TStringBytes& request, LineFrames::TRequestInfo& info);
};

// UDP client with access to the datagrams themselves.
class TSimUdpClient : public TSimTestClient {
public:
    TSimUdpClient(int socket, std::string host, int port);
    ~TSimUdpClient() override;

    void WriteRaw(const std::vector<std::uint8_t>& bytes) override;
    std::vector<std::uint8_t> ReadAnswer(std::chrono::milliseconds wait) override;

    void SendDatagram(const std::vector<std::uint8_t>& datagram);
    // Next datagram as received (acknowledgements included), empty after `wait`.
    std::vector<std::uint8_t> ReadDatagram(std::chrono::milliseconds wait);
    int LocalPort() const;

    std::uint16_t FNumber = 0xFFFF; // counter of the next data datagram
    std::vector<std::vector<std::uint8_t>> FAcks;

private:
    int FSocket;
    std::string FHost;
    int FPort;
};
