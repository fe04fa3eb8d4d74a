#pragma once
// How a node of the zone selection window looks: the icon of its kind in the main column
// and the status of column 1 (text, icon, and what a click there does), from plain values.

#include "core/Device.h"
#include "core/LineTypes.h"

#include <cstdint>
#include <string>

class ITreeInterface;
struct TZoneNode;

// The icon name of the main column; empty for no icon.
std::string DataSourceIconName(EAdapterType type);
std::string LineIconName(ELineType type);
std::string DeviceIconName(std::int32_t deviceType);
std::string ElementIconName(std::uint16_t elementType);

enum EZoneStatusIcon : std::uint8_t { ZSI_None, ZSI_Reconnect, ZSI_Search, ZSI_Animation };
enum EZoneStatusAction : std::uint8_t {
    ZSA_None,
    ZSA_Connect, // the hub data source connects again
    ZSA_StopFastSearch,
    ZSA_StartFastSearch,
    ZSA_RefreshElements, // not forced
    ZSA_ForceRefresh     // forced
};
enum EZoneStatusText : std::uint8_t { ZST_None, ZST_AddressCount, ZST_LoopType, ZST_LoopState };

struct TZoneStatus {
    EZoneStatusText Text = ZST_None;
    int TextArg = 0; // the number the text shows
    EZoneStatusIcon Icon = ZSI_None;
    int Frame = 0;                       // animation frame 0..7
    EZoneStatusAction Action = ZSA_None; // a click acts only when not ZSA_None
};

// What column 1 shows for a node, as plain values.
struct TZoneStatusInput {
    ETreeElementLevel Level = TEL_Param;
    bool Lost = false;
    bool Hub = false; // a data source: a network hub
    ELineSearchState LineSearch = LSS_UNKNOWN;
    bool FastSearchSupport = false;
    EDeviceElementSeachState DeviceSearch = dessStatick;
    std::uint8_t Progress = 0;
    std::uint8_t Animation = 0;
};

// The highest address a fast search probes, shown as "of 127".
inline constexpr int FastSearchLastAddress = 127;
inline constexpr int AnimationFrames = 8;

TZoneStatus ZoneStatus(const TZoneStatusInput& input);

// The inputs and icon of a node from its model object.
TZoneStatusInput StatusInputOf(const TZoneNode& node);
std::string NodeIconName(ITreeInterface& object);
// "[path] name" of the main column.
std::string NodeCaption(const ITreeInterface& object);
