#pragma once
// The datagram an Ethernet-to-RS-485 converter exchanges with its master:
// version (high nibble 1, sent as 0x10), payload length, 16-bit counter (high byte
// first), type (low nibble: 0 data, 2 acknowledgement; sent as 0x10 / 0x12), payload.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct TSimConverterPack {
    std::uint16_t FNumber = 0;
    std::uint8_t FType = 0; // low nibble of the type byte
    std::vector<std::uint8_t> FData;
};

constexpr std::uint8_t SimPackData = 0;
constexpr std::uint8_t SimPackAck = 2;

// Nothing when the datagram is not version 1 or shorter than its length byte says.
std::optional<TSimConverterPack> ParseConverterPack(std::span<const std::uint8_t> datagram);
std::vector<std::uint8_t> BuildConverterPack(std::uint16_t number, std::uint8_t type,
                                             std::span<const std::uint8_t> data);
