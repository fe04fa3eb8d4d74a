#include "line/Crc8.h"

#include "common/StringBytes.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::uint8_t, 256> MakeTable() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned crc = value;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ 0x8Cu : crc >> 1;
        }
        table[value] = static_cast<std::uint8_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> CrcTable = MakeTable();
static_assert(CrcTable[1] == 0x5E && CrcTable[255] == 0x35);

} // namespace

namespace Crc8 {

const std::uint8_t* Table() {
    return CrcTable.data();
}

std::uint8_t Update(std::uint8_t crc, std::uint8_t byte) {
    return CrcTable[crc ^ byte];
}

std::uint8_t Compute(std::span<const std::uint8_t> bytes, std::uint8_t crc) {
    for (std::uint8_t b : bytes) {
        crc = CrcTable[crc ^ b];
    }
    return crc;
}

std::uint8_t Compute(const TStringBytes& bytes, std::size_t count) {
    count = std::min(count, bytes.Size());
    return Compute(std::span<const std::uint8_t>(bytes.data(), count));
}

} // namespace Crc8
