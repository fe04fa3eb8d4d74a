#pragma once
// Per-address session keys of a line (addresses 1..127; 0 = no key). Only the low byte
// of a key takes part in scrambling. The master and the simulated devices keep one each.

#include <array>
#include <cstdint>

class TSessionKeys {
public:
    static constexpr std::uint8_t MaxAddress = 127;

    // Bit 7 of the address is ignored; address 0 never has a key.
    std::uint16_t Get(std::uint8_t address) const { return FKeys[address & 0x7F]; }
    std::uint8_t KeyByte(std::uint8_t address) const {
        return static_cast<std::uint8_t>(Get(address) & 0xFF);
    }
    void Set(std::uint8_t address, std::uint16_t key) {
        if ((address & 0x7F) != 0) {
            FKeys[address & 0x7F] = key;
        }
    }
    void Clear(std::uint8_t address) { Set(address, 0); }
    void ClearAll() { FKeys.fill(0); }

private:
    std::array<std::uint16_t, 128> FKeys{};
};
