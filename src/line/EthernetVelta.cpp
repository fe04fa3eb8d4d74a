#include "line/EthernetVelta.h"

#include <algorithm>
#include <cerrno>

std::vector<std::string>
SelectConverterValues(const std::vector<std::pair<std::string, std::string>>& namedValues) {
    std::vector<std::string> converters;
    for (const auto& [name, value] : namedValues) {
        if (name.find("IPETHERNET") != std::string::npos) {
            converters.push_back(value);
        }
    }
    return converters;
}

TEthernetVelta::TEthernetVelta(int portNumber, TEthernetConfig config)
    : FPortNumber(portNumber), FConfig(std::move(config)) {}

bool TEthernetVelta::CreateFile() {
    FECS.SetLog(FLog);
    FECS.ClearAdress();
    FSendBuf.clear();
    FRecvBuf = TStringBytes();
    FRecvPos = 0;
    FLanTimeOut = FConfig.WaitTime.value_or(DefaultWaitTime);
    FECS.SetWaitTime(FLanTimeOut);
    for (const std::string& converter : FConfig.Converters) {
        FECS.AddStrAddress(converter);
    }
    if (FECS.Converters().empty()) {
        FLastError = EDESTADDRREQ;
        Log("port " + std::to_string(FPortNumber) + ": no Ethernet converter configured");
        return false;
    }
    if (!FECS.Open()) {
        FLastError = FECS.LastError();
        return false;
    }
    FLastError = 0;
    return true;
}

bool TEthernetVelta::SetCommTimeOuts(const TCommTimeouts& timeouts) {
    FECS.SetWaitTime(
        static_cast<int>(std::min<std::uint32_t>(timeouts.ReadTotalTimeoutConstant, 1000000)) +
        FLanTimeOut);
    return true;
}

bool TEthernetVelta::WriteFile(const std::uint8_t* buffer, std::size_t count,
                               std::size_t& written) {
    FSendBuf.insert(FSendBuf.end(), buffer, buffer + count);
    written = count;
    return true;
}

bool TEthernetVelta::Send() {
    bool ok = FECS.Send(FSendBuf);
    FSendBuf.clear();
    if (!ok) {
        FLastError = FECS.LastError() != 0 ? FECS.LastError() : EIO;
    }
    return ok;
}

bool TEthernetVelta::Recv() {
    FRecvBuf = FECS.Recv();
    FRecvPos = 0;
    return true;
}

bool TEthernetVelta::ReadFile(std::uint8_t* buffer, std::size_t wanted, std::size_t& read) {
    read = std::min(wanted, FRecvBuf.Size() - FRecvPos);
    std::copy(FRecvBuf.data() + FRecvPos, FRecvBuf.data() + FRecvPos + read, buffer);
    FRecvPos += read;
    return true;
}

bool TEthernetVelta::ClearCommError(TCommStatus& status) {
    status = {};
    status.InQueue = static_cast<std::uint32_t>(FRecvBuf.Size() - FRecvPos);
    return true;
}
