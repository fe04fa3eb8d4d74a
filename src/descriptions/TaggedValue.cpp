#include "descriptions/TaggedValue.h"

#include <cmath>
#include <cstdio>

namespace {

enum : std::uint8_t {
    TAG_UNSIGNED = 1,
    TAG_SIGNED = 2,
    TAG_FIXED = 3,
    TAG_UNSIGNED_2 = 4,
    TAG_STRING = 5,
    TAG_SIGNED_FIXED = 6,
    TAG_FIXED_2 = 7,
    TAG_FIXED_LIST = 8,
    TAG_RAW = 9,
    TAG_NOT_READY = 253,
    TAG_UNSUPPORTED = 254,
    TAG_UNKNOWN = 255,
};

// True when the bytes [from, from + count) lie inside the answer.
bool Inside(TAnswerBytes answer, std::size_t from, std::size_t count) {
    return from <= answer.size() && count <= answer.size() - from;
}

std::uint64_t LittleEndian(TAnswerBytes answer, std::size_t from, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = count; i > 0; --i) {
        value = (value << 8) | answer[from + i - 1];
    }
    return value;
}

std::int64_t SignExtend(std::uint64_t value, std::size_t length) {
    switch (length) {
    case 1:
        return static_cast<std::int8_t>(value);
    case 2:
        return static_cast<std::int16_t>(value);
    case 3:
    case 4:
        // Three bytes go into a 32-bit word as they are: no sign from bit 23.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    default:
        return static_cast<std::int64_t>(value);
    }
}

std::optional<std::int64_t> IntegerOfLength(TAnswerBytes answer, std::size_t p,
                                            std::size_t length) {
    if (!Inside(answer, p, 1)) {
        return std::nullopt;
    }
    const std::uint8_t tag = answer[p];
    if (tag != TAG_UNSIGNED && tag != TAG_SIGNED && tag != TAG_UNSIGNED_2) {
        return std::nullopt;
    }
    if (length < 1 || length > 8 || !Inside(answer, p + 2, length)) {
        return std::nullopt;
    }
    const std::uint64_t raw = LittleEndian(answer, p + 2, length);
    if (tag == TAG_SIGNED) {
        return SignExtend(raw, length);
    }
    return static_cast<std::int64_t>(raw);
}

std::string FixedPair(std::uint8_t fraction, std::uint8_t integer, bool isSigned) {
    double value;
    if (isSigned) {
        value = static_cast<std::int8_t>(integer) + static_cast<std::int8_t>(fraction) / 255.0;
    } else {
        value = integer + fraction / 255.0;
    }
    return FormatFixedPoint(value);
}

std::optional<TAnswerValue> DecodeFixed(TAnswerBytes answer, std::size_t p, bool isSigned) {
    if (!Inside(answer, p + 1, 3) || answer[p + 1] != 2) {
        return std::nullopt;
    }
    return TAnswerValue::OfText(FixedPair(answer[p + 2], answer[p + 3], isSigned));
}

std::optional<TAnswerValue> DecodeFixedList(TAnswerBytes answer, std::size_t p) {
    if (!Inside(answer, p + 1, 1)) {
        return std::nullopt;
    }
    const std::size_t length = answer[p + 1];
    if (length == 0 || length % 2 != 0 || !Inside(answer, p + 2, length)) {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = 0; i < length; i += 2) {
        if (!text.empty()) {
            text += "; ";
        }
        text += FixedPair(answer[p + 2 + i], answer[p + 3 + i], false);
    }
    return TAnswerValue::OfText(std::move(text));
}

// Tag 5: the string may be cut short by the end of the answer, but not to nothing.
std::optional<TAnswerValue> DecodeString(TAnswerBytes answer, std::size_t p) {
    if (!Inside(answer, p + 1, 2)) {
        return std::nullopt;
    }
    const std::size_t length = answer[p + 1];
    if (length == 0) {
        return std::nullopt;
    }
    const std::size_t available = std::min(length, answer.size() - (p + 2));
    auto first = answer.begin() + static_cast<std::ptrdiff_t>(p + 2);
    return TAnswerValue::OfBytes(
        AVK_Cp866,
        std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(available)));
}

std::optional<TAnswerValue> DecodeRaw(TAnswerBytes answer, std::size_t p) {
    if (!Inside(answer, p + 1, 1)) {
        return std::nullopt;
    }
    const std::size_t length = answer[p + 1];
    if (length == 0 || !Inside(answer, p + 2, length)) {
        return std::nullopt;
    }
    auto first = answer.begin() + static_cast<std::ptrdiff_t>(p + 2);
    return TAnswerValue::OfBytes(
        AVK_Ansi, std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(length)));
}

} // namespace

std::string FormatFixedPoint(double value) {
    // Two decimals, at least two integer digits; a value that rounds to zero takes the
    // zero section "0", a negative one is written as its magnitude after a minus sign.
    const double rounded = std::round(std::fabs(value) * 100.0) / 100.0;
    if (rounded == 0.0) {
        return "0";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%05.2f", rounded);
    return (value < 0 ? "-" : "") + std::string(buffer);
}

std::optional<std::int64_t> DecodeTaggedInteger(TAnswerBytes answer, std::size_t p) {
    if (!Inside(answer, p, 2)) {
        return std::nullopt;
    }
    return IntegerOfLength(answer, p, answer[p + 1]);
}

std::optional<TAnswerValue> DecodeTaggedValue(TAnswerBytes answer, std::size_t p) {
    if (!Inside(answer, p, 1)) {
        return std::nullopt;
    }
    switch (answer[p]) {
    case TAG_UNSIGNED:
    case TAG_SIGNED:
    case TAG_UNSIGNED_2: {
        auto number = DecodeTaggedInteger(answer, p);
        if (!number) {
            return std::nullopt;
        }
        return TAnswerValue::OfText(std::to_string(*number));
    }
    case TAG_FIXED:
    case TAG_FIXED_2:
        return DecodeFixed(answer, p, false);
    case TAG_SIGNED_FIXED:
        return DecodeFixed(answer, p, true);
    case TAG_STRING:
        return DecodeString(answer, p);
    case TAG_FIXED_LIST:
        return DecodeFixedList(answer, p);
    case TAG_RAW:
        return DecodeRaw(answer, p);
    case TAG_NOT_READY:
        return TAnswerValue::Fixed(AVK_NotReadyNow);
    case TAG_UNSUPPORTED:
        return TAnswerValue::Fixed(AVK_Unsupported);
    case TAG_UNKNOWN:
        return TAnswerValue::Fixed(AVK_Unknown);
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> DecodeTaggedByteString(TAnswerBytes answer,
                                                                std::size_t p) {
    if (!Inside(answer, p, 2) || answer[p] >= 10) {
        return std::nullopt;
    }
    const std::size_t length = answer[p + 1];
    if (length == 0 || !Inside(answer, p + 2, length)) {
        return std::nullopt;
    }
    auto first = answer.begin() + static_cast<std::ptrdiff_t>(p + 2);
    return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(length));
}

std::optional<TAnswerValue> DecodeTaggedMask(TAnswerBytes answer, std::size_t p) {
    if (!Inside(answer, p, 1)) {
        return std::nullopt;
    }
    if (answer[p] == TAG_STRING) {
        return DecodeString(answer, p);
    }
    auto number = IntegerOfLength(answer, p, 1);
    if (!number) {
        return std::nullopt;
    }
    return TAnswerValue::OfNumber(AVK_Mask, *number);
}
