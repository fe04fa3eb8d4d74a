/*
 * Reads the items of an OnState callback into a TDeviceStateChange and renders them for the log.
 * The first two items give state and line. The state then decides how many more items are needed
 * and which of them become str1 to str4. An item of the wrong kind reads as 0 or as an empty text
 * instead of failing.
 */
#include "line/xmlrpc/RpcState.h"

namespace RpcState {

namespace {

int IntegerOf(const TRpcItem& item) {
    const auto* value = std::get_if<std::int64_t>(&item);
    // An integer is narrowed to int; a text or any other item reads as 0.
    return value != nullptr ? static_cast<int>(*value) : 0;
}

std::string TextOf(const TRpcItem& item) {
    const auto* value = std::get_if<std::string>(&item);
    return value != nullptr ? *value : std::string();
}

// A text as it stands, an integer in decimal.
std::string TextOrNumber(const TRpcItem& item) {
    if (const auto* value = std::get_if<std::int64_t>(&item)) {
        return std::to_string(*value);
    }
    return TextOf(item);
}

} // namespace

std::optional<TDeviceStateChange> FromItems(const std::vector<TRpcItem>& items) {
    if (items.size() < 2) {
        return std::nullopt;
    }
    TDeviceStateChange change;
    change.State = IntegerOf(items[0]);
    change.LineID = IntegerOf(items[1]);
    const std::size_t n = items.size();
    switch (change.State) {
    case 0:
    case 1:
        if (n >= 3) {
            change.str1 = TextOf(items[2]);
        }
        break;
    case 2:
        // State 2 takes no texts at all unless all five items are there; its third text may arrive
        // as a number and is then written in decimal.
        if (n >= 5) {
            change.str1 = TextOf(items[2]);
            change.str2 = TextOf(items[3]);
            change.str3 = TextOrNumber(items[4]);
        }
        break;
    case 4:
    case 5:
        if (n >= 4) {
            change.str1 = TextOf(items[2]);
            change.str2 = TextOf(items[3]);
        }
        break;
    case 6:
        if (n >= 3) {
            change.str1 = TextOf(items[2]);
            if (n > 3) {
                change.str2 = TextOf(items[3]);
            }
            // Only an integer is taken for str3 here; a text in that place leaves str3 empty.
            if (n > 4 && std::holds_alternative<std::int64_t>(items[4])) {
                change.str3 = std::to_string(std::get<std::int64_t>(items[4]));
            }
            if (n > 5) {
                change.str4 = TextOf(items[5]);
            }
        }
        break;
    case 7:
        if (n >= 3) {
            change.str1 = TextOf(items[2]);
        }
        break;
    // State 3 and unknown states still yield a change, carrying only state and line.
    default:
        break;
    }
    return change;
}

std::string LogLine(const std::vector<TRpcItem>& items) {
    std::string line = "MethodState";
    for (const TRpcItem& item : items) {
        // Items that are neither integer nor text are left out: items 6, 2 and "ok" give
        // "MethodState - 6 - 2 - ok".
        if (std::holds_alternative<std::monostate>(item)) {
            continue;
        }
        line += " - " + TextOrNumber(item);
    }
    return line;
}

} // namespace RpcState
