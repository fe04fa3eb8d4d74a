#pragma once
// The answer rules of the five parameter row kinds, as pure functions over the answer
// payload (0-based; no checksum). n is the row's element number. An answer that names
// another element than n is an assertion failure (module RealElements); every other
// malformed answer decodes to one of the fixed values.

#include "descriptions/AnswerValue.h"

// Device answer codes of the row commands.
enum : std::uint8_t {
    ANS_ERROR = 0x0A,
    ANS_ZONE_STATE = 0x1A,
    ANS_COUNTER = 0x1C,
    ANS_PARAM = 0x3A,
    ANS_READER = 0x48,
    ANS_SENSOR = 0x58,
};

// Error code of an error answer meaning the element did not answer its device.
inline constexpr std::uint8_t OEC_NO_CONTACT = 1;

// "No contact" for an error answer with that code and for no answer at all (an empty one),
// "not supported" for anything else.
TAnswerValue DecodeErrorAnswer(TAnswerBytes answer);

// The state-code rewrite of hooked loops (command parameter 0x80).
std::vector<std::uint8_t> HookStateCodes(std::vector<std::uint8_t> codes);

TAnswerValue Decode25Answer(TAnswerBytes answer, std::uint8_t n, bool hook);
TAnswerValue Decode27Answer(TAnswerBytes answer, std::uint8_t n);
TAnswerValue Decode57Answer(TAnswerBytes answer);
TAnswerValue Decode71Answer(TAnswerBytes answer, std::uint8_t n);
TAnswerValue Decode87Answer(TAnswerBytes answer);

// Reader state code from the flags of a reader answer.
std::uint8_t ReaderStateFromFlags(std::uint8_t flags);
