#pragma once
// The answers a dynamic loop gets to its type and type-version requests (0x39 on older
// devices, 0x57 with parameter 0x01 / 0x12 on newer ones). Answers that do not fit the
// outstanding requests are assertion failures (module dynamicShleif).

#include "descriptions/AnswerValue.h"

#include <cstdint>

// Type value of a loop whose type the device does not know or we cannot use.
inline constexpr std::int32_t kLoopTypeUnknown = 255;

struct TLoopTypeQuery {
    std::int32_t Type = -1;         // -1 not read, 255 not recognised
    std::int32_t Version = -1;      // -1 unknown
    std::int32_t GetTypeID = -1;    // command number of the outstanding type request
    std::int32_t GetVersionID = -1; // command number of the outstanding version request

    bool Outstanding() const { return GetTypeID >= 0 || GetVersionID >= 0; }
};

// Applies the answer to the request with command number commandID. An empty answer (the
// device did not answer) fails that request like an error answer, so the loop never
// waits for an answer that will not come.
void ApplyLoopTypeAnswer(TLoopTypeQuery& query, std::int32_t commandID, TAnswerBytes answer,
                         std::uint8_t loopNumber);

// Fails the request with command number commandID as an error answer would.
void FailLoopTypeRequest(TLoopTypeQuery& query, std::int32_t commandID);
