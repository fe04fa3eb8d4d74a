#pragma once
// Tagged values inside sensor-parameter answers: a tag byte at position p, usually a
// length byte at p + 1 and the data after it. Positions are 0-based into the answer.
// Every decoder checks that the bytes it reads lie inside the answer.

#include "descriptions/AnswerValue.h"

#include <optional>

// Tags 1 and 4 (unsigned, taken as a signed 64-bit number) and 2 (signed by its length).
std::optional<std::int64_t> DecodeTaggedInteger(TAnswerBytes answer, std::size_t p);

// Any tag: numbers, fixed-point values, strings, raw bytes and the three fixed answers
// 253, 254, 255. Nothing for a tag that cannot be decoded.
std::optional<TAnswerValue> DecodeTaggedValue(TAnswerBytes answer, std::size_t p);

// The state codes of a tagged byte string: tag < 10, non-zero length, all bytes present.
std::optional<std::vector<std::uint8_t>> DecodeTaggedByteString(TAnswerBytes answer, std::size_t p);

// A blink mask: a tag 5 string, or an integer of tag 1, 2 or 4 whose length is taken as
// one byte whatever the length byte says.
std::optional<TAnswerValue> DecodeTaggedMask(TAnswerBytes answer, std::size_t p);

// integer + fraction / 255 in the format "00.00;-00.00;0".
std::string FormatFixedPoint(double value);
