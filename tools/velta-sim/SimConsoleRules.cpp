#include "SimConsoleRules.h"

#include <array>

namespace SimConsoleRules {

namespace {
// Command code -> padding bytes; command 67 is padded by its own first data byte.
struct TPadding {
    std::uint8_t Code;
    std::uint8_t Bytes;
};
constexpr std::uint8_t PaddedByItsCount = 67;
constexpr std::array<TPadding, 5> FixedPaddings{{{29, 14}, {45, 7}, {53, 1}, {54, 1}, {70, 11}}};
} // namespace

std::uint8_t NextPacketCounter(std::uint8_t counter) {
    if (counter == 0 || counter == 255) {
        return 1;
    }
    return static_cast<std::uint8_t>(counter + 1);
}

bool FirmwareWantsPadding(int version) {
    const bool first = version >= 120 && version <= 123;
    const bool second = version >= 200 && version <= 201;
    return first || second;
}

std::size_t PaddingOf(std::span<const std::uint8_t> command) {
    if (command.size() < 2) {
        return 0;
    }
    const std::uint8_t code = command[1];
    if (code == PaddedByItsCount) {
        return command.size() > 2 ? command[2] : 0;
    }
    for (const TPadding& p : FixedPaddings) {
        if (p.Code == code) {
            return p.Bytes;
        }
    }
    return 0;
}

} // namespace SimConsoleRules
