#include "line/CommandNames.h"

#include "line/CommandTable.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<TCodeName, 14> Commands{{
    {LC_POLL, "poll"},
    {LC_RECEIPT, "receipt"},
    {LC_TYPE_QUERY, "type query"},
    {LC_ANY_SENDER, "any-address query"},
    {LC_SET_KEY, "set key"},
    {25, "read loop state"},
    {LC_READ_LOOP, "read loop value"},
    {LC_SET_TIME, "set time"},
    {LC_EVENT_RELAY, "event relay"},
    {57, "read parameter"},
    {63, "read configuration"},
    {71, "read reader"},
    {LC_LOADER_QUERY, "loader query"},
    {87, "read sensor parameter"},
}};

constexpr std::array<TCodeName, 17> Answers{{
    {LC_TYPE_ANSWER, "type and version"},
    {LC_NO_EVENT, "no event"},
    {LC_EVENT, "event"},
    {LC_ERROR_REPLY, "error reply"},
    {LC_EVENT_12, "event"},
    {LC_EVENT_INITIATIVE, "event initiative"},
    {16, "any-address answer"},
    {LC_KEY_CONFIRM, "key confirmed"},
    {26, "loop state"},
    {LC_LOOP_VALUE, "loop value"},
    {LC_TIME_SET, "time set"},
    {LC_EVENT_RELAYED, "event relayed"},
    {58, "parameter"},
    {62, "configuration"},
    {72, "reader state"},
    {LC_LOADER_ANSWER, "loader type and version"},
    {88, "sensor parameter"},
}};

std::string_view Find(std::span<const TCodeName> names, std::uint8_t code) {
    const auto it = std::find_if(names.begin(), names.end(),
                                 [code](const TCodeName& n) { return n.Code == code; });
    return it == names.end() ? std::string_view() : it->Name;
}

} // namespace

namespace CommandTable {

std::span<const TCodeName> CommandNames() {
    return Commands;
}

std::span<const TCodeName> AnswerNames() {
    return Answers;
}

std::string_view CommandName(std::uint8_t command) {
    return Find(Commands, command);
}

std::string_view AnswerName(std::uint8_t answer) {
    return Find(Answers, answer);
}

bool HasRows(std::uint8_t command) {
    const auto rows = Rows();
    return std::any_of(rows.begin(), rows.end(),
                       [command](const TCommandRow& r) { return r.Command == command; });
}

} // namespace CommandTable
