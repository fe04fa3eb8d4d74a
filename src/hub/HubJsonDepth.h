#pragma once
// Every text a hub sends is measured before it is parsed: arrays and objects nested deeper
// than HubJsonMaxDepth are refused. The hub's own messages go four levels deep; a peer
// that nests thousands deep would otherwise make every recursive walk of the parsed value
// (writing it out, copying or comparing it) run out of stack.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

inline constexpr std::size_t HubJsonMaxDepth = 32;

// The deepest nesting of arrays and objects in text, read without parsing; strings are
// skipped, so brackets inside them do not count. Counting stops just past limit.
std::size_t JsonNestingDepth(std::string_view text, std::size_t limit = HubJsonMaxDepth);

// The refusal, "the hub sent a message nested deeper than 32 levels".
std::string HubJsonTooDeepText();

// A hub text refused for its nesting.
class EHubJsonTooDeep : public std::runtime_error {
public:
    EHubJsonTooDeep() : std::runtime_error(HubJsonTooDeepText()) {}
};

// Parses one hub message. Throws EHubJsonTooDeep when it is nested deeper than the limit,
// nlohmann::json::parse_error when it is no JSON text.
nlohmann::json ParseHubJson(std::string_view text);
// As above, without exceptions: a discarded value for a text too deep or not JSON.
template <class TJson = nlohmann::json> TJson ParseHubJsonOrDiscarded(std::string_view text) {
    if (JsonNestingDepth(text) > HubJsonMaxDepth) {
        return typename TJson::value_t(TJson::value_t::discarded);
    }
    return TJson::parse(text, nullptr, /*allow_exceptions=*/false);
}
