#include "SimFramer.h"

#include "DeviceFrames.h"
#include "line/Crc8.h"

std::vector<TSimFramedRequest> TSimFramer::Push(std::span<const std::uint8_t> bytes,
                                                TClock::time_point now) {
    std::vector<TSimFramedRequest> frames;
    for (std::uint8_t b : bytes) {
        FBuffer.push_back(b);
        FTimes.push_back(now);
    }
    if (!bytes.empty())
        FLastByte = now;
    Scan(frames);
    return frames;
}

void TSimFramer::Scan(std::vector<TSimFramedRequest>& frames) {
    while (FBuffer.size() >= 2) {
        std::size_t size = DeviceFrames::ExpectedFrameSize(FBuffer);
        if (size < DeviceFrames::MinRequestSize || size > 255) {
            SkipByte();
            continue;
        }
        if (FBuffer.size() < size)
            break;
        std::span<const std::uint8_t> candidate(FBuffer.data(), size);
        if (Crc8::Compute(candidate.first(size - 1)) != candidate[size - 1]) {
            SkipByte();
            continue;
        }
        TSimFramedRequest frame;
        frame.FBytes.assign(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(size));
        frame.FFirstByte = FTimes.front();
        frame.FLastByte = FTimes[size - 1];
        frames.push_back(std::move(frame));
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(size));
        FTimes.erase(FTimes.begin(), FTimes.begin() + static_cast<std::ptrdiff_t>(size));
        FInJunk = false;
    }
}

void TSimFramer::SkipByte() {
    if (!FInJunk)
        ++FJunkRuns;
    FInJunk = true;
    FBuffer.erase(FBuffer.begin());
    FTimes.erase(FTimes.begin());
}

std::vector<TSimFramedRequest> TSimFramer::Expire(TClock::time_point now) {
    std::vector<TSimFramedRequest> frames;
    if (FBuffer.empty() || now < Deadline())
        return frames;
    // Nothing more is coming for what is held: a length byte that promised more was noise.
    // Skip it and look for a good frame in the rest.
    while (!FBuffer.empty()) {
        SkipByte();
        Scan(frames);
    }
    FInJunk = false;
    return frames;
}

std::uint64_t TSimFramer::TakeJunkRuns() {
    std::uint64_t n = FJunkRuns;
    FJunkRuns = 0;
    return n;
}
