#include "line/LineQuality.h"

#include <algorithm>
#include <variant>

void TLatencyStats::Add(std::uint64_t us) {
    MinUs = Count == 0 ? us : std::min(MinUs, us);
    MaxUs = Count == 0 ? us : std::max(MaxUs, us);
    SumUs += us;
    ++Count;
}

void TLatencyStats::Merge(const TLatencyStats& other) {
    if (other.Count == 0) {
        return;
    }
    MinUs = Count == 0 ? other.MinUs : std::min(MinUs, other.MinUs);
    MaxUs = Count == 0 ? other.MaxUs : std::max(MaxUs, other.MaxUs);
    SumUs += other.SumUs;
    Count += other.Count;
}

void TQualityCounters::Merge(const TQualityCounters& other) {
    Polls += other.Polls;
    Commands += other.Commands;
    Answers += other.Answers;
    Misses += other.Misses;
    CrcErrors += other.CrcErrors;
    LengthErrors += other.LengthErrors;
    OtherErrors += other.OtherErrors;
    Late += other.Late;
    Retries += other.Retries;
    Lost += other.Lost;
    Found += other.Found;
    Latency.Merge(other.Latency);
}

EQualityOutcome QualityOutcomeOf(LineFrames::EAnswerCheck check) {
    switch (check) {
    case LineFrames::AC_OK:
        return QO_ANSWERED;
    case LineFrames::AC_CRC:
        return QO_CRC;
    case LineFrames::AC_LENGTH:
    case LineFrames::AC_SHORT:
        return QO_LENGTH;
    default:
        return QO_REJECTED;
    }
}

double TLineQualitySnapshot::BusyRatio() const {
    return WallSeconds > 0 ? std::clamp(BusySeconds / WallSeconds, 0.0, 1.0) : 0.0;
}

double TLineQualitySnapshot::PollsPerSecond() const {
    return WallSeconds > 0 ? static_cast<double>(Line.Polls) / WallSeconds : 0.0;
}

bool TLineQualitySnapshot::HasAddress(int address) const {
    if (address < 0 || address >= AddressCount) {
        return false;
    }
    const TQualityCounters& c = Devices[static_cast<std::size_t>(address)];
    return c.Requests() > 0 || c.Lost > 0 || c.Found > 0;
}

void TLineQuality::Request(std::uint8_t address, std::uint8_t command, TClock::time_point sentAt,
                           TClock::time_point doneAt, EQualityOutcome outcome) {
    const auto took = std::max(doneAt - sentAt, TClock::duration::zero());
    std::lock_guard lock(FLock);
    if (FFirst == TClock::time_point{}) {
        FFirst = sentAt;
    }
    FBusy += took;
    TQualityCounters& c = FDevices[address & 0x7F];
    if (outcome == QO_SENT) {
        ++c.Commands;
        return;
    }
    ++(command == LC_POLL ? c.Polls : c.Commands);
    switch (outcome) {
    case QO_ANSWERED:
        ++c.Answers;
        c.Latency.Add(static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
        break;
    case QO_MISSED:
        ++c.Misses;
        break;
    case QO_CRC:
        ++c.CrcErrors;
        break;
    case QO_LENGTH:
        ++c.LengthErrors;
        break;
    default:
        ++c.OtherErrors;
        break;
    }
}

void TLineQuality::Retry(std::uint8_t address) {
    std::lock_guard lock(FLock);
    ++FDevices[address & 0x7F].Retries;
}

void TLineQuality::Late(std::uint8_t address) {
    std::lock_guard lock(FLock);
    ++FDevices[address & 0x7F].Late;
}

void TLineQuality::Note(const TRSNotice& notice) {
    if (const auto* lost = std::get_if<TDeviceLostNotice>(&notice)) {
        std::lock_guard lock(FLock);
        ++FDevices[lost->Address & 0x7F].Lost;
    } else if (const auto* found = std::get_if<TDeviceFoundNotice>(&notice)) {
        std::lock_guard lock(FLock);
        ++FDevices[found->Address & 0x7F].Found;
    }
}

TLineQualitySnapshot TLineQuality::Snapshot(TClock::time_point now) const {
    TLineQualitySnapshot s;
    TClock::time_point first;
    {
        std::lock_guard lock(FLock);
        s.Devices = FDevices;
        first = FFirst;
        s.BusySeconds = std::chrono::duration<double>(FBusy).count();
    }
    for (const TQualityCounters& c : s.Devices) {
        s.Line.Merge(c);
    }
    if (first != TClock::time_point{} && now > first) {
        s.WallSeconds = std::chrono::duration<double>(now - first).count();
    }
    return s;
}

void TLineQuality::Reset() {
    std::lock_guard lock(FLock);
    FDevices = {};
    FFirst = {};
    FBusy = {};
}
