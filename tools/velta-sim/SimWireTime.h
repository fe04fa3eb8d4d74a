#pragma once
// Wire time of a half-duplex RS-485 line: every byte takes 10 bit times (start, 8 data,
// stop). A request is on the wire from its first byte for its whole length, the device
// waits its turnaround, then its answer takes its own wire time; the simulator writes the
// answer when its last byte would have arrived.

#include "SimScenario.h"

#include <chrono>
#include <cstddef>

class TSimWireTime {
public:
    using TClock = std::chrono::steady_clock;

    explicit TSimWireTime(const TSimLineSettings& settings) : FSettings(settings) {}

    TClock::duration BytesTime(std::size_t bytes) const;
    TClock::duration Turnaround() const;
    // When the request's last byte has left the wire.
    TClock::time_point RequestEnd(TClock::time_point requestFirstByte,
                                  TClock::time_point requestLastByte,
                                  std::size_t requestBytes) const;
    // When the answer's last byte is on the master's side.
    TClock::time_point AnswerDue(TClock::time_point requestFirstByte,
                                 TClock::time_point requestLastByte, std::size_t requestBytes,
                                 std::size_t answerBytes) const;
    // Silence after which a partly received frame is given up.
    TClock::duration FrameGap() const;

private:
    TSimLineSettings FSettings;
};
