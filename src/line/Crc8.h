#pragma once
// CRC-8/MAXIM (the 1-Wire checksum) that closes every line frame: polynomial
// x^8 + x^5 + x^4 + 1 in reflected form 0x8C, initial value 0, no final inversion.

#include <cstddef>
#include <cstdint>
#include <span>

class TStringBytes;

namespace Crc8 {

// The 256-entry table, one entry per byte value.
const std::uint8_t* Table();

std::uint8_t Update(std::uint8_t crc, std::uint8_t byte);
std::uint8_t Compute(std::span<const std::uint8_t> bytes, std::uint8_t crc = 0);
// Over bytes 1..count of a byte string (count is clamped to its size).
std::uint8_t Compute(const TStringBytes& bytes, std::size_t count);

} // namespace Crc8
