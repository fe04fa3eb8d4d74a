#include "descriptions/SensorState.h"

namespace {

const char* const kKeys[16] = {
    "esscFire",
    "esscReserved_1",
    "esscReserved_2",
    "esscNoLink_PU",
    "esscGeneralChangelFailed",
    "esscInitResetFailed",
    "esscAirFlowBreak",
    "esscAirFlowBlocked",
    "esscFilterFailure",
    "esscFanFailure",
    "esscSensorFailure",
    "esscSensorDusty",
    "esscSensorDirty",
    "esscChannelDeactive",
    "esscChannelIsolated",
    "esscSensorLowVoltage",
};

constexpr std::uint16_t kFireMask = 0x0001;
constexpr std::uint16_t kFaultMask = 0x9FD8;   // bits 3, 4, 6-12, 15
constexpr std::uint16_t kChannelMask = 0x6020; // bits 5, 13, 14

constexpr TColor kFireColor = 0x8000FF;
constexpr TColor kFaultColor = 0x3C3C80;
constexpr TColor kChannelColor = 0xC80000;

// The low 16 bits of the integer written in raw (optional sign, then decimal digits only);
// nothing when raw is no such text. Working modulo 2^16 keeps every length exact.
std::optional<std::uint16_t> DecimalWord(std::span<const std::uint8_t> raw) {
    std::size_t i = 0;
    const bool negative = !raw.empty() && raw[0] == '-';
    if (!raw.empty() && (raw[0] == '-' || raw[0] == '+')) {
        i = 1;
    }
    if (i == raw.size()) {
        return std::nullopt;
    }
    std::uint16_t word = 0;
    for (; i < raw.size(); ++i) {
        if (raw[i] < '0' || raw[i] > '9') {
            return std::nullopt;
        }
        word = static_cast<std::uint16_t>(word * 10u + (raw[i] - '0'));
    }
    return negative ? static_cast<std::uint16_t>(0u - word) : word;
}

} // namespace

const char* SensorStateKey(ESensorStateCode code) {
    return kKeys[code & 0x0F];
}

std::optional<std::uint16_t> SensorStateWord(std::span<const std::uint8_t> raw) {
    // Integer values reach the row as their decimal text ("17"), not as bytes.
    if (auto word = DecimalWord(raw)) {
        return word;
    }
    if (raw.empty()) {
        return std::nullopt;
    }
    if (raw.size() == 1) {
        return raw[0];
    }
    return static_cast<std::uint16_t>(raw[0] | (raw[1] << 8));
}

std::string SensorStateText(std::span<const std::uint8_t> raw,
                            const std::function<std::string(const char* key)>& text,
                            const std::string& unknownText) {
    auto word = SensorStateWord(raw);
    if (!word) {
        return unknownText;
    }
    if (*word == 0) {
        return "OK";
    }
    if (*word & (1u << esscNoLink_PU)) {
        return text(SensorStateKey(esscNoLink_PU));
    }
    std::string result;
    for (unsigned bit = 0; bit < 16; ++bit) {
        if (*word & (1u << bit)) {
            if (!result.empty()) {
                result += ", ";
            }
            result += text(SensorStateKey(static_cast<ESensorStateCode>(bit)));
        }
    }
    return result;
}

TColor SensorStateColor(TColor color, std::span<const std::uint8_t> raw) {
    auto word = SensorStateWord(raw);
    if (!word || *word == 0) {
        return color;
    }
    if (*word & kFireMask) {
        return kFireColor;
    }
    if (*word & kFaultMask) {
        return kFaultColor;
    }
    if (*word & kChannelMask) {
        return kChannelColor;
    }
    return color;
}
