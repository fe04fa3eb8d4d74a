#pragma once
// Cuts the byte stream of a serial line into request frames: length from byte 2, then the
// checksum decides. Bytes that make no good frame (line noise, the 0xFF tail some masters
// write after a frame) are skipped one at a time until a good frame starts; a partial
// frame followed by silence is given up.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

struct TSimFramedRequest {
    std::vector<std::uint8_t> FBytes;
    std::chrono::steady_clock::time_point FFirstByte;
    std::chrono::steady_clock::time_point FLastByte;
};

class TSimFramer {
public:
    using TClock = std::chrono::steady_clock;

    explicit TSimFramer(TClock::duration gap) : FGap(gap) {}

    // Appends bytes received at `now`; returns the frames they complete.
    std::vector<TSimFramedRequest> Push(std::span<const std::uint8_t> bytes,
                                        TClock::time_point now);
    // After the gap, a partial frame is given up: its first byte is skipped and the rest
    // is searched for good frames, which are returned.
    std::vector<TSimFramedRequest> Expire(TClock::time_point now);
    // When Expire has to run next, or nothing while no partial frame is held.
    bool HasPartial() const { return !FBuffer.empty(); }
    TClock::time_point Deadline() const { return FLastByte + FGap; }
    // Runs of bytes skipped since the last call.
    std::uint64_t TakeJunkRuns();

private:
    void SkipByte();
    void Scan(std::vector<TSimFramedRequest>& frames);

    TClock::duration FGap;
    std::vector<std::uint8_t> FBuffer;
    std::vector<TClock::time_point> FTimes; // arrival time of each buffered byte
    TClock::time_point FLastByte{};
    std::uint64_t FJunkRuns = 0;
    bool FInJunk = false;
};
