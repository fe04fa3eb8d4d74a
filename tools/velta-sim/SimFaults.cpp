#include "SimFaults.h"

bool TSimFaultPlan::IsSilent(double nowSec) const {
    if (nowSec < FSilentUntilSec)
        return true;
    for (const auto& w : FSilent)
        if (nowSec >= w.FFromSec && nowSec < w.FFromSec + w.FForSec)
            return true;
    return false;
}

bool TSimFaultPlan::Roll(double share) {
    if (share <= 0)
        return false;
    if (share >= 1)
        return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(FRandom) < share;
}

ESimFault TSimFaultPlan::Decide(double nowSec, const TSimFaultShares* own) {
    if (IsSilent(nowSec))
        return SF_SILENT;
    const TSimFaultShares& s = own ? *own : FShares;
    if (Roll(s.FDrop))
        return SF_DROP;
    if (Roll(s.FUnexpectedCode))
        return SF_UNEXPECTED_CODE;
    if (Roll(s.FErrorReply))
        return SF_ERROR_REPLY;
    if (Roll(s.FWrongAddress))
        return SF_WRONG_ADDRESS;
    if (Roll(s.FCorruptCrc))
        return SF_CORRUPT_CRC;
    return SF_NONE;
}
