#pragma once
// The hub's configuration as the program holds it: its ports, lines (called buses in the
// hub's vocabulary) and devices, the hub's identity, its default line timings and options,
// and the accepted hub types.

#include "common/DateTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Hub hardware types the program accepts, compared with "hardware_type" ignoring case.
enum EHubTypes : std::uint8_t { htKT80Hub = 0, htKT80Web = 1, htARMRV90 = 2 };

inline constexpr std::array<const char*, 3> HubTypeNames = {"KT80-HUB", "KT80-WEB", "ARM-RV90"};

// The accepted type named so (ignoring case), or nothing.
std::optional<EHubTypes> FindHubType(std::string_view hardwareType);
const char* HubTypeName(EHubTypes type);

struct THubPortType {
    std::int32_t Id = -1;
    bool active = false;
    std::string pType;
    std::int32_t owner = -1; // the line using the port, -1 for none
};

// In the hub's units.
struct TBubBusTimings {
    std::int32_t tm1 = 0; // ack pause
    std::int32_t tm2 = 0; // broadcast pause
    std::int32_t tm3 = 0; // request command
    std::int32_t tm4 = 0; // request event
    std::int32_t tm5 = 0; // session pause

    bool operator==(const TBubBusTimings&) const = default;
};

struct TBusOptions {
    bool enableLogging = false;
    bool enableCrypto = false;
    std::int32_t noAnswerCountAllow = 0;
    bool enableRelay = false;

    bool operator==(const TBusOptions&) const = default;
};

struct THubBusType {
    std::int32_t Id = -1;
    bool active = false;
    std::string protocol;
    std::int32_t transport = -1;
    TBubBusTimings Timings;
    TBusOptions options;
    std::int32_t baudRate = 0;
};

// States 2 to 4 count as lost in the device tree.
enum THubDeviceState : std::uint8_t {
    hdsUnknown = 0,
    hdsReady = 1,
    hdsLost = 2,
    hdsOffline = 3,
    hdsRemoved = 4
};

inline bool IsLostState(THubDeviceState state) {
    return state == hdsLost || state == hdsOffline || state == hdsRemoved;
}

struct THubDevType {
    std::uint32_t Id = 0; // the hub's device id, used in every command to the device
    std::int32_t dType = -1;
    std::int32_t dVer = -1;
    std::int32_t bus = -1;    // line id
    std::int32_t Addr = 0;    // RS-485 address on that line
    std::int32_t master = -1; // address of the device it hangs behind, -1 when direct
    THubDeviceState dState = hdsUnknown;
    std::int32_t lockCounter = 0;
    bool InReboot = false;
};

// The hub's identity from "DeviceInfo.get".
struct THubInfo {
    TDateTime build_date = 0; // local time
    std::string hd_type;
    std::string hd_ver;
    std::string serial_num;
    std::string sw_ver;
    bool recovery = false;
};
