#pragma once
// A capture read by tshark through the line dissector tools/wireshark/velta.lua: the fields
// of each frame as the dissector shows them. Only tshark's standard output is read (as root
// it warns on standard error).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TDissectedFrame {
    bool Inbound = false;            // velta.direction says "answer"
    std::optional<int> Code;         // velta.command (requests) or velta.answer (answers)
    std::vector<std::uint8_t> Data;  // velta.data
    std::optional<bool> Descrambled; // velta.descrambled; absent for a body sent in clear
    std::optional<int> SessionKey;   // velta.session_key
    std::optional<int> Mask;         // velta.mask
};

bool TsharkInstalled();

// The frames in file order; nothing with the reason in `error`. `twoPass`: tshark -2, whose
// first pass runs without a tree.
std::optional<std::vector<TDissectedFrame>> DissectWithVelta(const std::string& capture,
                                                             bool twoPass, std::string& error);
