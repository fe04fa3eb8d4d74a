#pragma once
// Sensor-state words of aspirating and multi-channel sensors: 16 flag bits, each with a
// text in the catalogue under the name of its code.

#include "common/Colors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

enum ESensorStateCode : std::uint8_t {
    esscFire = 0,
    esscReserved_1,
    esscReserved_2,
    esscNoLink_PU,
    esscGeneralChangelFailed,
    esscInitResetFailed,
    esscAirFlowBreak,
    esscAirFlowBlocked,
    esscFilterFailure,
    esscFanFailure,
    esscSensorFailure,
    esscSensorDusty,
    esscSensorDirty,
    esscChannelDeactive,
    esscChannelIsolated,
    esscSensorLowVoltage,
};

// The catalogue key of a code: its name ("esscFire").
const char* SensorStateKey(ESensorStateCode code);

// The row keeps its value as text. The decimal text of an integer (optional sign, digits
// only, as integer values are shown) is that number, its low 16 bits; any other value
// is taken as bytes: one byte is the word itself, two or more give byte 0 + 256 * byte 1.
// Nothing when empty.
std::optional<std::uint16_t> SensorStateWord(std::span<const std::uint8_t> raw);

// "OK" for 0; only the no-link text when bit 3 is set; else the texts of all set bits
// joined by ", "; unknownText when there is no word.
std::string SensorStateText(std::span<const std::uint8_t> raw,
                            const std::function<std::string(const char* key)>& text,
                            const std::string& unknownText);

// Fire, then faults, then deactivated/isolated channels; color when nothing is set.
TColor SensorStateColor(TColor color, std::span<const std::uint8_t> raw);
