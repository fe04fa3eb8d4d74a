#pragma once
// The console side of the console commands (docs/console-link.md), as a KT50 console
// keeps them: the command numbers it answers, its own packet counter, and the padding
// its older firmware expects on translated device commands.

#include <cstddef>
#include <cstdint>
#include <span>

namespace SimConsoleRules {

// Console commands (data type 7), by their command byte.
enum EConsoleCommand : std::uint8_t {
    CMD_SET_KEY = 1,
    CMD_TYPE_VERSION = 3,
    CMD_SET_CLOCK = 4,
    CMD_CONNECTED_DEVICES = 6,
    CMD_DEVICE_IDENTITY = 7,
    CMD_ACCESS_MODE = 11,
};

// The console's packet counter after `counter`: runs 1..255, and 255 (or a counter
// never used, 0) is followed by 1.
std::uint8_t NextPacketCounter(std::uint8_t counter);

// Firmware 1.20 .. 1.23 and 2.00 .. 2.01 (version x 100) wants some device commands
// padded with zero bytes, and drops them before the device sees the command.
bool FirmwareWantsPadding(int version);

// How many padding bytes such firmware drops from a translated device command.
// `command` = device address, command code, command data. 0 for any other command.
std::size_t PaddingOf(std::span<const std::uint8_t> command);

} // namespace SimConsoleRules
