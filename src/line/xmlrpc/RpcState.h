#pragma once
// The items of an OnState callback, without the XML-RPC library: the core's state value,
// its line and up to four texts, picked from the items by the state value.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One item of a callback: an integer, a text, or anything else (kept as nothing).
using TRpcItem = std::variant<std::monostate, std::int64_t, std::string>;

struct TDeviceStateChange {
    int State = 0;
    int LineID = 0;
    std::string str1, str2, str3, str4;
};

namespace RpcState {

// Nothing for fewer than two items. The texts stay empty for a state the table does not
// know or for fewer items than the state needs.
std::optional<TDeviceStateChange> FromItems(const std::vector<TRpcItem>& items);

// The log line of a callback: "MethodState" then " - " and each integer or text item.
std::string LogLine(const std::vector<TRpcItem>& items);

} // namespace RpcState
