#include "common/Colors.h"

#include <cstdio>

std::optional<std::string> ColorToHex(TColor color) {
    if (color == clNoColor) {
        return std::nullopt;
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return std::string(text);
}
