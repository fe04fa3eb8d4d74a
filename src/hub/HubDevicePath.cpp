/*
 * Parses hub integers and device paths of the form |L|A or |L|M|A. The path reader splits the path
 * on its separators and reads each value with the integer reader.
 */
#include "hub/HubDevicePath.h"

#include <charconv>
#include <string>

std::optional<std::int32_t> ReadHubInteger(std::string_view text) {
    // from_chars accepts no plus sign, so one is stripped here; a second sign after it, as in
    // "+-5", is refused.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, values out of the 32-bit range and trailing characters all give no value.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

THubDevicePath ReadHubDevicePath(std::string_view path) {
    THubDevicePath result;
    const auto first = path.find('|');
    if (first == std::string_view::npos) {
        return result;
    }
    // Only the separator goes: text in front of it stays part of the line number.
    std::string rest(path.substr(0, first));
    rest += path.substr(first + 1);
    const auto lineEnd = rest.find('|');
    if (lineEnd == std::string::npos) {
        return result;
    }
    const auto line = ReadHubInteger(std::string_view(rest).substr(0, lineEnd));
    if (!line) {
        return result;
    }
    result.Line = line;
    std::string_view tail = std::string_view(rest).substr(lineEnd + 1);
    result.Master = -1;
    if (const auto masterEnd = tail.find('|'); masterEnd != std::string_view::npos) {
        result.Master = ReadHubInteger(tail.substr(0, masterEnd)).value_or(-1);
        tail.remove_prefix(masterEnd + 1);
    }
    result.Address = ReadHubInteger(tail).value_or(0);
    return result;
}
