#pragma once
// Readable names of the command and answer codes of the line, for the line monitor.
// tools/wireshark/velta.lua carries the same names; a test compares the two lists.

#include <cstdint>
#include <span>
#include <string_view>

struct TCodeName {
    std::uint8_t Code;
    std::string_view Name;
};

namespace CommandTable {

// Sorted by code; only the codes whose meaning the program knows.
std::span<const TCodeName> CommandNames();
std::span<const TCodeName> AnswerNames();
// The name of a request command / answer code; empty when it has none.
std::string_view CommandName(std::uint8_t command);
std::string_view AnswerName(std::uint8_t answer);
// True when the command table has rows for the command.
bool HasRows(std::uint8_t command);

} // namespace CommandTable
