#pragma once
// Which fault, if any, spoils the next answer. One deterministic random source per line
// (seeded from the scenario) so a failing run can be repeated.

#include "SimScenario.h"

#include <cstdint>
#include <random>
#include <vector>

enum ESimFault {
    SF_NONE,
    SF_SILENT,          // the line is quiet for a while
    SF_DROP,            // the answer is lost
    SF_UNEXPECTED_CODE, // the device answers with a code the request does not allow
    SF_ERROR_REPLY,     // the device refuses the request with the error reply (code 10)
    SF_WRONG_ADDRESS,   // another address answers
    SF_CORRUPT_CRC,     // the checksum is spoiled on the way
};

// Answer code that is not the error reply and that no checked row of the command table
// allows: a poll or a type query rejects it, a command whose answer is not checked takes it.
constexpr std::uint8_t SimUnexpectedAnswerCode = 0x7E;
constexpr std::uint8_t SimErrorReplyCode = 10;

class TSimFaultPlan {
public:
    explicit TSimFaultPlan(std::uint32_t seed = 1) : FRandom(seed) {}

    void SetShares(const TSimFaultShares& shares) { FShares = shares; }
    const TSimFaultShares& Shares() const { return FShares; }
    void SetSilentWindows(std::vector<TSimWindow> windows) { FSilent = std::move(windows); }
    // Quiet from now (seconds since the start) for the given time.
    void SilenceUntil(double untilSec) { FSilentUntilSec = untilSec; }
    bool IsSilent(double nowSec) const;

    // Picks the fault for one answer; `own` replaces the line's shares when given.
    ESimFault Decide(double nowSec, const TSimFaultShares* own = nullptr);

private:
    bool Roll(double share);

    std::mt19937 FRandom;
    TSimFaultShares FShares;
    std::vector<TSimWindow> FSilent;
    double FSilentUntilSec = -1;
};
