#pragma once
// The line monitor's frames as text: the time and one readable line per frame.

#include "line/LineMonitorFrame.h"

#include <cstdint>
#include <string>

// ISO 8601 local time with microseconds, e.g. 2026-03-01T14:05:09.004211.
std::string LocalIsoTime(std::int64_t wallUs);

// "<time> tx   5  13 type query       00 00  crc ok" and, for answers, the latency.
std::string FrameLine(const TMonitorFrame& frame, const TDecodedFrame& decoded);
