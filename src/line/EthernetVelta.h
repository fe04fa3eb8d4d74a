#pragma once
// TEthernetVelta: a line reached through Ethernet-to-RS-485 converters. Written bytes are
// collected and go out as one datagram on Send; Recv takes one answer datagram, which
// ReadFile then reads. The serial-port settings have no meaning here and succeed; the read
// timeout becomes the converter wait time (plus the port's LAN time-out).

#include "line/CommVeltaAbstract.h"
#include "line/Ethernet_COM_Simulator.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The port's converter settings: ETHWAITTIME and the ETHERNETIP values.
struct TEthernetConfig {
    std::optional<int> WaitTime;         // ETHWAITTIME; 500 when missing
    std::vector<std::string> Converters; // "IP:port" values
};

// Picks the converter entries from the values under a port's ETHERNETIP key: those whose
// name contains "IPETHERNET".
std::vector<std::string>
SelectConverterValues(const std::vector<std::pair<std::string, std::string>>& namedValues);

class TEthernetVelta : public TCommVeltaAbstract {
public:
    static constexpr int DefaultWaitTime = 500;

    TEthernetVelta(int portNumber, TEthernetConfig config);

    TEthernet_COM_Simulator& ECS() { return FECS; }
    int LanTimeOut() const { return FLanTimeOut; }
    int PortNumber() const { return FPortNumber; }

    bool Send() override;
    bool Recv() override;
    void ClosePortFileHandle() override { FECS.Close(); }
    bool IsInvalidHandleValue() const override { return !FECS.IsAllSocketOpen(); }
    // Forgets the converters, takes those of the configuration and opens the sockets.
    bool CreateFile() override;
    bool GetCommState(TPortDC&) override { return true; }
    bool SetCommState(const TPortDC&) override { return true; }
    bool GetCommTimeOuts(TCommTimeouts&) override { return true; }
    bool SetCommTimeOuts(const TCommTimeouts& timeouts) override;
    bool SetupComm(std::uint32_t, std::uint32_t) override { return true; }
    bool EscapeCommFunction(ECommFunction) override { return true; }
    bool PurgeComm(std::uint32_t) override { return true; }
    bool WriteFile(const std::uint8_t* buffer, std::size_t count, std::size_t& written) override;
    bool ReadFile(std::uint8_t* buffer, std::size_t wanted, std::size_t& read) override;
    bool ClearCommError(TCommStatus& status) override;
    bool SwitchesDirectionItself() const override { return true; }

private:
    int FPortNumber;
    TEthernetConfig FConfig;
    TEthernet_COM_Simulator FECS;
    int FLanTimeOut = DefaultWaitTime;
    std::vector<std::uint8_t> FSendBuf;
    TStringBytes FRecvBuf;
    std::size_t FRecvPos = 0;
};
