#include "line/EventTime.h"

namespace {
constexpr double TenMinutes = 10.0 / (24 * 60);
constexpr std::size_t MinAccessFrame4 = 22;   // more than 21 bytes
constexpr std::size_t MinAccessFrame12 = 15;  // more than 14 bytes
constexpr std::size_t MinStampedFrame12 = 12; // more than 11 bytes
} // namespace

bool DecodeEventStamp(const TStringBytes& frame, int msec, TDateTime& result) {
    const std::size_t n = frame.Size();
    if (n < 7) {
        return false;
    }
    // Bytes L-5 .. L, where L + 1 is the checksum position (the last byte).
    const std::size_t first = n - 6;
    TDateTimeParts parts;
    parts.Hour = frame[first];
    parts.Minute = frame[first + 1];
    parts.Second = frame[first + 2];
    parts.Day = frame[first + 3];
    parts.Month = frame[first + 4];
    const int year = frame[first + 5];
    if (year == 0) {
        return false;
    }
    parts.Year = 2000 + year;
    parts.MSec = msec;
    if (!IsValidDateTime(parts)) {
        return false;
    }
    result = EncodeDateTime(parts);
    return true;
}

bool IsStampedAccessEvent(const TStringBytes& frame) {
    const int code = frame[3];
    const int event = frame[4];
    if (event != 28 && event != 32) {
        return false;
    }
    return (code == 4 && frame.Size() >= MinAccessFrame4) ||
           (code == 12 && frame.Size() >= MinAccessFrame12);
}

TDateTime EventTimeOf(const TStringBytes& frame, TDateTime now) {
    TDateTime stamp = now;
    if (IsStampedAccessEvent(frame)) {
        return DecodeEventStamp(frame, 0, stamp) ? stamp : now;
    }
    if (frame[3] == 12 && frame[4] != 28 && frame[4] != 32 && frame.Size() >= MinStampedFrame12 &&
        DecodeEventStamp(frame, 999, stamp)) {
        return stamp - now > TenMinutes ? now : stamp;
    }
    return now;
}
