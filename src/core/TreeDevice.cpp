#include "core/TreeDevice.h"

#include <charconv>

ITreeDevice::ITreeDevice(std::uint32_t treeID, ITreeInterface* parent)
    : ITreeInterface(treeID, parent) {}

ITreeDevice::~ITreeDevice() = default;

bool ITreeDevice::IsSafeReadEvent(ELineType, EProtocolType) {
    return false;
}
bool ITreeDevice::IsSupportNoReadEvent(ELineType, EProtocolType) {
    return false;
}
bool ITreeDevice::IsSupportedBaudrateSetup(ELineType, EProtocolType) {
    return false;
}
bool ITreeDevice::FillBaudrateList(std::vector<std::string>&) {
    return false;
}
TPresetLineList ITreeDevice::GetPresetLineList() {
    return {};
}
TPresetLineList ITreeDevice::GetAddLineList() {
    return {};
}
bool ITreeDevice::AddPresetLine(std::uint32_t, EProtocolType, bool) {
    return false;
}
bool ITreeDevice::AddComLine(std::uint32_t, EProtocolType, std::int32_t, bool) {
    return false;
}

bool ITreeDevice::AddEthernetLine(const std::string&, std::int32_t, EProtocolType, bool) {
    return false;
}

EConnectState ITreeDevice::getConnectState() {
    return CS_UNKNOWN;
}

bool ITreeDevice::AddEthernetLine(const std::string& URI, EProtocolType protocol,
                                  bool allowReadEvent) {
    if (URI.empty()) {
        return false;
    }
    const std::size_t colon = URI.find(':');
    if (colon == std::string::npos || URI.find(':', colon + 1) != std::string::npos) {
        return false;
    }
    const std::string portText = URI.substr(colon + 1);
    std::int32_t port = -1;
    const char* first = portText.data();
    const char* last = first + portText.size();
    const auto [end, error] = std::from_chars(first, last, port);
    if (portText.empty() || error != std::errc() || end != last || port < 0) {
        return false;
    }
    return AddEthernetLine(URI.substr(0, colon), port, protocol, allowReadEvent);
}

std::optional<ITreeDevice::TJson> ITreeDevice::MakeJson(ITreeDevice& adapter) {
    TJson result = TJson::object();
    result["adapter"] = "local";
    result["id"] = adapter.FAdapterID;
    TJson params = TJson::object();
    if (!adapter.saveParamToJson(params)) {
        return std::nullopt;
    }
    result["params"] = std::move(params);
    TJson lines = TJson::array();
    if (!adapter.saveLineToJson(lines)) {
        return std::nullopt;
    }
    result["lines"] = std::move(lines);
    return result;
}

void ITreeDevice::DoAddLine(std::int32_t lineID, const std::string& path) {
    FOnAddLine(FAdapterID, lineID, path);
}

void ITreeDevice::DoRemoveLine(std::int32_t lineID, const std::string& path) {
    FOnRemoveLine(FAdapterID, lineID, path);
}

void ITreeDevice::DoFindNewDevice(std::int32_t deviceID, std::int32_t deviceType,
                                  const std::string& deviceVersion, const std::string& path) {
    FOnFindNewDevice(FAdapterID, deviceID, deviceType, deviceVersion, path);
}

void ITreeDevice::DoLostDevice(std::int32_t deviceID, std::int32_t deviceType,
                               const std::string& deviceVersion, const std::string& path) {
    FOnLostDevice(FAdapterID, deviceID, deviceType, deviceVersion, path);
}

void ITreeDevice::DoNewEvent(const std::string& path, TDateTime datetime,
                             const std::string& description, const TStringBytes& RAWData) {
    FOnNewEvent(FAdapterID, path, datetime, description, RAWData);
}

void ITreeDevice::DoFastSearchEvent(std::int32_t lineID, std::uint8_t CurrAddr,
                                    const std::string& path) {
    FOnFastSearchEvent(FAdapterID, lineID, CurrAddr, path);
}

void ITreeDevice::DoAdapterError(std::int32_t errID, const std::string& text) {
    FOnAdapterError(static_cast<std::int32_t>(FTreeID), errID, text);
}
