#pragma once
// A device's place as the hub writes it: "|L|A" (line L, address A) or "|L|M|A" (behind
// the device at address M). Read leniently, value by value: a value that cannot be read
// is left unset, and so are the values after it.

#include <cstdint>
#include <optional>
#include <string_view>

struct THubDevicePath {
    std::optional<std::int32_t> Line;
    std::optional<std::int32_t> Master;  // -1 when the device is directly on the line
    std::optional<std::int32_t> Address; // 0 when the last part is not a number
};

THubDevicePath ReadHubDevicePath(std::string_view path);

// A decimal integer with an optional sign that fits 32 bits, nothing else.
std::optional<std::int32_t> ReadHubInteger(std::string_view text);
