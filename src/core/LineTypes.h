#pragma once
// Enumerations and records shared by data sources, lines and the line dialogs.

#include <cstdint>
#include <string>
#include <vector>

enum ELineType : std::uint8_t { LT_Preset = 0, LT_RS = 1, LT_Ethernet = 2 };

enum EProtocolType : std::uint8_t { PT_Velta = 0, PT_VeltaPro = 1, PT_Velta2 = 2 };

enum EAdapterType : std::uint8_t { AT_LOCAL = 0, AT_HUB = 1 };

enum EConnectState : std::uint8_t {
    CS_UNKNOWN = 0,
    CS_DISCONNECT = 1,
    CS_CONNECTING = 2,
    CS_CONNECT = 3
};

enum ELineSearchState : std::uint8_t { LSS_UNKNOWN = 0, LSS_FASTSEARCH = 1, LSS_BASESEARCH = 2 };

struct TLineInfo {
    std::uint32_t LineID = 0;
    ELineType lineType = LT_RS;
    EProtocolType protocol = PT_Velta;
    std::int32_t portBaudRate = 0;
    bool allowReadEvent = false;
    std::string LineName;
};

// A line a data source offers ready-made. No data source of this program offers any.
struct TPresetLine {
    std::uint32_t PresetID = 0;
    std::string Name;
    ELineType lineType = LT_RS;
};

using TPresetLineList = std::vector<TPresetLine>;
