#pragma once
// The time an event is delivered with: the stamp the device put in front of the checksum
// when the frame carries a valid one, else the time of reception.

#include "common/DateTime.h"
#include "common/StringBytes.h"

// Frames shorter than this are not delivered as events.
constexpr std::size_t MinEventFrameSize = 5;

// The six time bytes in front of the checksum (hour, minute, second, day, month,
// year - 2000) as a date-time, with `msec`; false when they do not form a valid date.
bool DecodeEventStamp(const TStringBytes& frame, int msec, TDateTime& result);

// True for access events (28, 32 with answer code 4 or 12) long enough to carry a stamp;
// these are relayed to the other lines.
bool IsStampedAccessEvent(const TStringBytes& frame);

// Event time by the rules for the answer and event codes: access events take their stamp
// as it is; other events of answer code 12 take a valid stamp with 999 ms unless it lies
// more than ten minutes ahead of `now`; everything else is stamped `now`.
TDateTime EventTimeOf(const TStringBytes& frame, TDateTime now);
