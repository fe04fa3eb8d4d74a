#include "SimWireTime.h"

#include <algorithm>

TSimWireTime::TClock::duration TSimWireTime::BytesTime(std::size_t bytes) const {
    if (!FSettings.FWireTime || FSettings.FBaud <= 0)
        return TClock::duration::zero();
    return std::chrono::duration_cast<TClock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) * 10.0 / FSettings.FBaud));
}

TSimWireTime::TClock::duration TSimWireTime::Turnaround() const {
    return std::chrono::duration_cast<TClock::duration>(
        std::chrono::duration<double, std::milli>(std::max(0.0, FSettings.FTurnaroundMs)));
}

TSimWireTime::TClock::time_point TSimWireTime::RequestEnd(TClock::time_point requestFirstByte,
                                                          TClock::time_point requestLastByte,
                                                          std::size_t requestBytes) const {
    return std::max(requestLastByte, requestFirstByte + BytesTime(requestBytes));
}

TSimWireTime::TClock::time_point TSimWireTime::AnswerDue(TClock::time_point requestFirstByte,
                                                         TClock::time_point requestLastByte,
                                                         std::size_t requestBytes,
                                                         std::size_t answerBytes) const {
    return RequestEnd(requestFirstByte, requestLastByte, requestBytes) + Turnaround() +
           BytesTime(answerBytes);
}

TSimWireTime::TClock::duration TSimWireTime::FrameGap() const {
    // Generous: a master may write the checksum in a second write, and on a pseudo-terminal
    // a busy machine can hold the writer between the two writes for far longer than a byte
    // time (tens of milliseconds under a sanitizer). Giving up a good frame loses the
    // request; waiting longer only delays the resynchronisation after real noise.
    return std::max<TClock::duration>(std::chrono::milliseconds(250), BytesTime(20));
}
