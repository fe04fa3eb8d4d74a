#pragma once
// Colours are stored as Windows colour values 0x00BBGGRR, the form the data files use.

#include <cstdint>
#include <optional>
#include <string>

using TColor = std::uint32_t;

// "No colour": the row keeps the default look.
inline constexpr TColor clNoColor = 0x1FFFFFFF;

inline constexpr TColor RGBColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

// "#RRGGBB", or nothing for clNoColor.
std::optional<std::string> ColorToHex(TColor color);
