#pragma once
// Reading the hub's answers into the configuration records. A member of the wrong JSON
// type counts as missing; missing members take their defaults.

#include "hub/HubConfigTypes.h"

#include <nlohmann/json.hpp>
#include <optional>

using THubJson = nlohmann::json;

// Numbers the hub sends: an integer, or a float without fraction, within the range.
std::optional<std::int32_t> HubJsonInt(const THubJson& obj, const char* key);
std::optional<std::uint32_t> HubJsonUInt(const THubJson& obj, const char* key);
std::optional<bool> HubJsonBool(const THubJson& obj, const char* key);
std::optional<std::string> HubJsonString(const THubJson& obj, const char* key);
// The last second of the year 9999, the latest time a date-time holds.
inline constexpr std::int64_t HubLastUnixSecond = 253402300799;
// Unix seconds from 1970 to HubLastUnixSecond; nothing for any other value.
std::optional<std::int64_t> HubJsonUnixSeconds(const THubJson& obj, const char* key);

// A port; nothing without an "id" (or with -1).
std::optional<THubPortType> ReadHubPort(const THubJson& item);
// A line, missing timings and options from the defaults; nothing without an "id".
std::optional<THubBusType> ReadHubBus(const THubJson& item, const TBubBusTimings& defTimings,
                                      const TBusOptions& defOptions);

// A device element of a list answer or notification, as the hub wrote it.
struct THubDeviceItem {
    std::uint32_t deviceId = 0;
    std::string path;
    std::int32_t type = -1;
    std::int32_t firmware = -1;
    bool active = false;
    bool storeInDB = false;
    std::int32_t dbType = -1;
    std::int32_t dbFirmware = -1;
};
// Nothing without a non-empty "path" and a "deviceId".
std::optional<THubDeviceItem> ReadHubDeviceItem(const THubJson& item);

// Merges what the answer holds into the record. True when the identity counts as read
// (a serial number came).
bool ReadHubInfo(const THubJson& result, THubInfo& info);
void ReadHubTimings(const THubJson& result, TBubBusTimings& timings);
void ReadHubOptions(const THubJson& result, TBusOptions& options);
