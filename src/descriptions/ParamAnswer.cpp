#include "descriptions/ParamAnswer.h"

#include "common/AssertionFailure.h"
#include "descriptions/TaggedValue.h"

namespace {

const char* const kModule = "RealElements";

std::vector<std::uint8_t> Tail(TAnswerBytes answer, std::size_t from) {
    return std::vector<std::uint8_t>(answer.begin() + static_cast<std::ptrdiff_t>(from),
                                     answer.end());
}

std::uint64_t UnsignedTail(TAnswerBytes answer, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = answer.size(); i > from; --i) {
        value = (value << 8) | answer[i - 1];
    }
    return value;
}

// Sensor parameter kinds (byte 1 of a 0x58 answer without its top bit).
enum : std::uint8_t {
    SP_NONE = 1,
    SP_ZONE_STATE = 2,
    SP_RELAY_STATE = 6,
    SP_MASK = 12,
    SP_READER_STATE = 17,
    SP_ZONE_STATE_2 = 19,
};

} // namespace

TAnswerValue DecodeErrorAnswer(TAnswerBytes answer) {
    // The line engine gives an empty answer for a command that got none (or went to a lost
    // device): the row shows that, not a value the device would not support.
    if (answer.empty() ||
        (answer.size() > 1 && answer[0] == ANS_ERROR && answer[1] == OEC_NO_CONTACT)) {
        return TAnswerValue::Fixed(AVK_NoContact);
    }
    return TAnswerValue::Fixed(AVK_Unsupported);
}

std::vector<std::uint8_t> HookStateCodes(std::vector<std::uint8_t> codes) {
    switch (codes.size()) {
    case 1:
        if (codes[0] == 0) {
            return {0xC7, 0x98, 0x2F};
        }
        return codes;
    case 3:
        codes.resize(codes[1] != 0 ? 2 : 1);
        return codes;
    case 4:
        codes.resize(3);
        return codes;
    case 5:
        codes.resize(codes[3] != 0 ? 3 : 2);
        return codes;
    case 6:
        codes.resize(4);
        return codes;
    default:
        return codes;
    }
}

TAnswerValue Decode25Answer(TAnswerBytes answer, std::uint8_t n, bool hook) {
    if (answer.size() < 3 || answer[0] != ANS_ZONE_STATE) {
        return DecodeErrorAnswer(answer);
    }
    ZAssert(answer[1] == n, kModule, 188);
    std::vector<std::uint8_t> codes = Tail(answer, 2);
    if (hook) {
        codes = HookStateCodes(std::move(codes));
    }
    return TAnswerValue::OfBytes(AVK_ZoneStates, std::move(codes));
}

TAnswerValue Decode27Answer(TAnswerBytes answer, std::uint8_t n) {
    if (answer.size() != 3 || answer[0] != ANS_COUNTER) {
        return DecodeErrorAnswer(answer);
    }
    ZAssert(answer[1] == n, kModule, 224);
    return TAnswerValue::OfText(std::to_string(answer[2]));
}

TAnswerValue Decode57Answer(TAnswerBytes answer) {
    if (answer.size() < 3 || answer[0] != ANS_PARAM) {
        return DecodeErrorAnswer(answer);
    }
    switch (answer[1]) {
    case 4:
    case 6:
        if (answer.size() <= 6) {
            return TAnswerValue::OfText(std::to_string(UnsignedTail(answer, 2)));
        }
        break;
    case 10:
        return TAnswerValue::OfBytes(AVK_Cp866, Tail(answer, 2));
    case 2:
        return TAnswerValue::OfBytes(AVK_ZoneStates, Tail(answer, 2));
    case 7:
        return TAnswerValue::OfBytes(AVK_RelayStates, Tail(answer, 2));
    case 3:
        return TAnswerValue::Fixed(AVK_Unsupported);
    default:
        break;
    }
    return DecodeErrorAnswer(answer);
}

std::uint8_t ReaderStateFromFlags(std::uint8_t flags) {
    if (flags & 0x01) {
        return 30;
    }
    if (flags & 0x02) {
        return 25;
    }
    if (flags & 0x04) {
        return 219;
    }
    return 30;
}

TAnswerValue Decode71Answer(TAnswerBytes answer, std::uint8_t n) {
    if (answer.size() < 3 || answer[0] != ANS_READER) {
        return DecodeErrorAnswer(answer);
    }
    ZAssert(answer[1] == n, kModule, 426);
    return TAnswerValue::OfNumber(AVK_ReaderState, ReaderStateFromFlags(answer[2]));
}

TAnswerValue Decode87Answer(TAnswerBytes answer) {
    if (answer.size() < 4 || answer[0] != ANS_SENSOR) {
        return DecodeErrorAnswer(answer);
    }
    constexpr std::size_t p = 3;
    auto states = [&](EAnswerValueKind kind) {
        auto codes = DecodeTaggedByteString(answer, p);
        return codes ? TAnswerValue::OfBytes(kind, std::move(*codes))
                     : TAnswerValue::Fixed(AVK_Unsupported);
    };
    switch (answer[1] & 0x7F) {
    case SP_NONE:
        return TAnswerValue::Fixed(AVK_Unsupported);
    case SP_ZONE_STATE:
    case SP_ZONE_STATE_2:
        return states(AVK_ZoneStates);
    case SP_RELAY_STATE:
        return states(AVK_RelayStates);
    case SP_READER_STATE:
        return states(AVK_ReaderStates);
    case SP_MASK:
        return DecodeTaggedMask(answer, p).value_or(TAnswerValue::Fixed(AVK_Unsupported));
    default:
        return DecodeTaggedValue(answer, p).value_or(TAnswerValue::Fixed(AVK_Unknown));
    }
}
