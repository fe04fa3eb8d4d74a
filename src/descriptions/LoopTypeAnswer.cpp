#include "descriptions/LoopTypeAnswer.h"

#include "common/AssertionFailure.h"
#include "descriptions/ParamAnswer.h"
#include "descriptions/TaggedValue.h"

namespace {

const char* const kModule = "dynamicShleif";

enum : std::uint8_t {
    LT_TYPE = 0x01,
    LT_VERSION = 0x12,
};

// 254: the device does not know; 255: no type configured; else a tagged integer.
std::int32_t TaggedLoopValue(TAnswerBytes answer, std::int32_t unknown, std::int32_t none) {
    switch (answer[3]) {
    case 254:
        return unknown;
    case 255:
        return none;
    default: {
        auto number = DecodeTaggedInteger(answer, 3);
        return number ? static_cast<std::int32_t>(*number) : unknown;
    }
    }
}

} // namespace

void FailLoopTypeRequest(TLoopTypeQuery& query, std::int32_t commandID) {
    if (commandID == query.GetTypeID) {
        query.Type = kLoopTypeUnknown;
        query.GetTypeID = -1;
    } else if (commandID == query.GetVersionID) {
        query.Version = -1;
        query.GetVersionID = -1;
    }
}

void ApplyLoopTypeAnswer(TLoopTypeQuery& query, std::int32_t commandID, TAnswerBytes answer,
                         std::uint8_t loopNumber) {
    ZAssert(commandID >= 0 && (commandID == query.GetTypeID || commandID == query.GetVersionID),
            kModule, 202);
    if (answer.empty()) {
        FailLoopTypeRequest(query, commandID);
        return;
    }
    switch (answer[0]) {
    case ANS_ERROR:
        FailLoopTypeRequest(query, commandID);
        return;
    case ANS_PARAM: {
        ZAssert(answer.size() >= 3, kModule, 217);
        ZAssert(commandID == query.GetTypeID, kModule, 218);
        if (answer[1] == 1 && answer.size() <= 6) {
            std::uint32_t value = 0;
            for (std::size_t i = answer.size(); i > 2; --i) {
                value = (value << 8) | answer[i - 1];
            }
            query.Type = static_cast<std::int32_t>(value);
        } else if (answer[1] == 0 && answer[2] == 1) {
            query.Type = 0;
        } else {
            query.Type = kLoopTypeUnknown;
        }
        query.GetTypeID = -1;
        return;
    }
    case ANS_SENSOR:
        ZAssert(answer.size() > 4, kModule, 234);
        ZAssert(answer[2] == loopNumber, kModule, 235);
        if (answer[1] == LT_TYPE) {
            ZAssert(commandID == query.GetTypeID, kModule, 240);
            query.Type = TaggedLoopValue(answer, kLoopTypeUnknown, 0);
            query.GetTypeID = -1;
        } else if (answer[1] == LT_VERSION) {
            ZAssert(commandID == query.GetVersionID, kModule, 253);
            query.Version = TaggedLoopValue(answer, -1, 0);
            query.GetVersionID = -1;
        } else {
            FailLoopTypeRequest(query, commandID);
        }
        return;
    default:
        ZAssert(false, kModule, 274);
    }
}
