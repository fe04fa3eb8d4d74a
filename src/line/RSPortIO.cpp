// The session's port: choosing the transport from the port's transport settings, opening it
// the session's way, and one request-answer through it.

#include "line/ComVelta.h"
#include "line/EthernetVelta.h"
#include "line/LineExchange.h"
#include "line/LineMonitor.h"
#include "line/rssess.h"

namespace {

// How a request and its answer go through the port: the line's direction switching.
LineExchange::TExchangeSettings ExchangeSettingsOf(const TRSSessionSettings& s) {
    LineExchange::TExchangeSettings es;
    es.SmartPI = s.SmartPI;
    es.IsOneWriteFile = s.IsOneWriteFile;
    es.TailInUS = s.TailinUS;
    return es;
}

} // namespace

std::string TRSSession::GetComName() const {
    const int port = getComPort();
    // The device path belongs to the main port; the reserve port opens its own device.
    const std::string path = FReservMode.load() ? "" : GetTransportSettings().DevicePath;
    return path.empty() ? TComVelta::DefaultDevicePath(port) : path;
}

TObmenType TRSSession::ChooseWorkType() const {
    const TLineTransportSettings t = GetTransportSettings();
    if (t.WorkType == ObmenXMLRPC) {
        // Without the XML-RPC transport linked in, the port stays a serial port.
        return t.MakeRemote ? ObmenXMLRPC : ObmenComPort;
    }
    return t.WorkType == ObmenEthernet ? ObmenEthernet : ObmenComPort;
}

bool TRSSession::InitPort() {
    if (FCommVelta) {
        FCommVelta->ClosePortFileHandle();
    }
    FPortOpen = false;
    const int port = getComPort();
    FWorkType = ChooseWorkType();
    const TRSSessionSettings s = GetSettings();
    if (FWorkType == ObmenXMLRPC) {
        TRemoteTransportArgs args;
        args.Port = port;
        args.Config = GetTransportSettings().Remote;
        args.KeyOf = [this](std::uint8_t address) { return GetKey(address); };
        FCommVelta = GetTransportSettings().MakeRemote(args);
        FCommVelta->SetLog([this](const std::string& line) { Log(line); });
        const bool ok = FCommVelta->CreateFile();
        Log(Stamp() + ":открытие порта:" + std::to_string(port) +
            " err:" + std::to_string(FCommVelta->LastError()));
        FPortOpen = ok;
        return ok;
    }
    if (FWorkType == ObmenEthernet) {
        FCommVelta = std::make_unique<TEthernetVelta>(port, GetTransportSettings().Ethernet);
        FCommVelta->SetLog([this](const std::string& line) { Log(line); });
        const bool ok = FCommVelta->CreateFile();
        Log(Stamp() + ":открытие порта:" + std::to_string(port) +
            " err:" + std::to_string(FCommVelta->LastError()));
        FPortOpen = ok;
        return ok;
    }
    FCommVelta = std::make_unique<TComVelta>(port, GetComName());
    FCommVelta->SetLog([this](const std::string& line) { Log(line); });
    PortDC.StopBits = static_cast<EStopBits>(s.StopBits >= 0 && s.StopBits <= 2 ? s.StopBits : 0);
    Log(Stamp() + ":выкл порта:" + std::to_string(port));
    const bool ok = LineExchange::OpenSerial(
        *FCommVelta, PortDC, static_cast<std::uint32_t>(s.SpeedRSS), TimeoutSettingsOf(s));
    Log(Stamp() + ":открытие порта:" + std::to_string(port) +
        " err:" + std::to_string(FCommVelta->LastError()));
    FPortOpen = ok;
    return ok;
}

void TRSSession::ClosePortFile() {
    if (FCommVelta) {
        FCommVelta->ClosePortFileHandle();
    }
    FPortOpen = false;
}

bool TRSSession::PortUnusable() {
    std::lock_guard send(FSendLock);
    return !FCommVelta || FCommVelta->IsInvalidHandleValue();
}

int TRSSession::PortError() const {
    return FCommVelta ? FCommVelta->LastError() : 0;
}

bool TRSSession::WriteRead(const LineFrames::TSealedRequest& request, const TCommTimeouts& timeouts,
                           bool awaitAnswer, std::vector<std::uint8_t>& received) {
    received.clear();
    if (!FCommVelta || FCommVelta->IsInvalidHandleValue()) {
        return false;
    }
    FCommVelta->SetCommTimeOuts(timeouts);
    const LineExchange::TExchangeSettings es = ExchangeSettingsOf(GetSettings());
    // A late answer to an earlier request must not be taken for this one's answer; that
    // one came at all is noted against the address that was given up on.
    TCommStatus waiting;
    if (const std::uint8_t previous = FLastAwaited.exchange(0);
        previous != 0 && FCommVelta->ClearCommError(waiting) && waiting.InQueue > 0) {
        FQuality.Late(previous);
    }
    FCommVelta->PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
    LineExchange::TRawAnswer raw;
    TapSent(FMonitor, request, PortDC);
    const auto result = LineExchange::Exchange(*FCommVelta, request.Wire, awaitAnswer, es, raw);
    TapReceived(FMonitor, raw.View(), request);
    if (result != LineExchange::EX_OK) {
        if (result == LineExchange::EX_WRITE) {
            Log(Stamp() + ":error port:" + std::to_string(getComPort()));
        }
        return false;
    }
    received.assign(raw.Bytes.begin(), raw.Bytes.begin() + static_cast<std::ptrdiff_t>(raw.Size));
    return true;
}

bool TRSSession::ReadMore(const LineFrames::TSealedRequest& request, const TCommTimeouts& timeouts,
                          std::vector<std::uint8_t>& received) {
    received.clear();
    std::lock_guard send(FSendLock);
    if (!FCommVelta || FCommVelta->IsInvalidHandleValue()) {
        return false;
    }
    FCommVelta->SetCommTimeOuts(timeouts);
    const LineExchange::TExchangeSettings es = ExchangeSettingsOf(GetSettings());
    LineExchange::TRawAnswer raw;
    const auto result = LineExchange::Listen(*FCommVelta, es, raw);
    TapReceived(FMonitor, raw.View(), request);
    if (result != LineExchange::EX_OK) {
        return false;
    }
    received.assign(raw.Bytes.begin(), raw.Bytes.begin() + static_cast<std::ptrdiff_t>(raw.Size));
    return true;
}

LineExchange::TTimeoutSettings TimeoutSettingsOf(const TRSSessionSettings& s) {
    LineExchange::TTimeoutSettings t;
    t.IntervalTimeout = static_cast<std::uint32_t>(s.IntervalTimeout);
    t.TimeoutMultiplier = static_cast<std::uint32_t>(s.TimeoutMultiplier);
    t.TimeoutConstant = static_cast<std::uint32_t>(s.TimeoutConstant);
    t.TotalWriteConstant = static_cast<std::uint32_t>(s.TotalWriteConstant);
    t.CmdIntervalTimeout = static_cast<std::uint32_t>(s.CmdIntervalTimeout);
    t.CmdTimeoutMultiplier = static_cast<std::uint32_t>(s.CmdTimeoutMultiplier);
    t.CmdTimeoutConstant = static_cast<std::uint32_t>(s.CmdTimeoutConstant);
    t.CmdTotalWriteConstant = static_cast<std::uint32_t>(s.CmdTotalWriteConstant);
    return t;
}
bool TRSSession::CheckBusyPort() {
    if (!PortUnusable()) {
        return false; // we hold it ourselves
    }
    if (ChooseWorkType() == ObmenXMLRPC) {
        return false; // the core server's line has no serial device to hold
    }
    TComVelta probe(getComPort(), GetComName());
    if (!probe.CreateFile()) {
        return true;
    }
    probe.ClosePortFileHandle();
    return false;
}
