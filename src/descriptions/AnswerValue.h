#pragma once
// What a device answer says about a parameter row's value, before it becomes display
// text. Decoding stays free of the text catalogue, the code pages and the state tables;
// the row classes turn a value into text and colour.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using TAnswerBytes = std::span<const std::uint8_t>;

enum EAnswerValueKind : std::uint8_t {
    AVK_Text,         // Text is the display text (decimal numbers, fixed-point values)
    AVK_Cp866,        // Bytes: a string in code page 866
    AVK_Ansi,         // Bytes: raw bytes shown as text of the ANSI code page
    AVK_Mask,         // Number: a blink pattern, shown as the text of "mask_<n>"
    AVK_ZoneStates,   // Bytes: loop state codes
    AVK_RelayStates,  // Bytes: relay state codes
    AVK_ReaderStates, // Bytes: reader state codes
    AVK_ReaderState,  // Number: one reader state code, shown by its name
    AVK_Unsupported,  // "not supported"
    AVK_NoContact,    // "no contact"
    AVK_Unknown,      // "unknown"
    AVK_NotReadyNow,  // "repeat request"
};

struct TAnswerValue {
    EAnswerValueKind Kind = AVK_Unsupported;
    std::string Text;
    std::vector<std::uint8_t> Bytes;
    std::int64_t Number = 0;

    static TAnswerValue Fixed(EAnswerValueKind kind) { return TAnswerValue{kind, {}, {}, 0}; }
    static TAnswerValue OfText(std::string text) {
        return TAnswerValue{AVK_Text, std::move(text), {}, 0};
    }
    static TAnswerValue OfBytes(EAnswerValueKind kind, std::vector<std::uint8_t> bytes) {
        return TAnswerValue{kind, {}, std::move(bytes), 0};
    }
    static TAnswerValue OfNumber(EAnswerValueKind kind, std::int64_t number) {
        return TAnswerValue{kind, {}, {}, number};
    }

    bool operator==(const TAnswerValue&) const = default;
};
