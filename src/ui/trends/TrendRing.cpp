/*
 * Keeps samples in two parallel arrays used as a ring: they grow by push_back until full, then
 * overwrite slot FOldest.
 */
#include "ui/trends/TrendRing.h"

#include <algorithm>

TTrendRing::TTrendRing(std::size_t capacity) : FCapacity(std::max<std::size_t>(capacity, 1)) {}

void TTrendRing::Append(std::int64_t timeMs, float value) {
    if (!FTimes.empty()) {
        // The clamp keeps At(0) through Newest() in time order.
        timeMs = std::max(timeMs, Newest().TimeMs);
    }
    if (FTimes.size() < FCapacity) {
        if (FTimes.size() == FTimes.capacity()) {
            // Doubling, but never past the capacity: a full day holds no spare room.
            const std::size_t room = std::min(FCapacity, std::max<std::size_t>(64, 2 * Size()));
            FTimes.reserve(room);
            FValues.reserve(room);
        }
        FTimes.push_back(timeMs);
        FValues.push_back(value);
        return;
    }
    FTimes[FOldest] = timeMs;
    FValues[FOldest] = value;
    FOldest = (FOldest + 1) % FCapacity;
}

TTrendSample TTrendRing::At(std::size_t i) const {
    const std::size_t slot = Slot(i);
    return {FTimes[slot], FValues[slot]};
}

std::size_t TTrendRing::MemoryBytes() const {
    return FTimes.capacity() * sizeof(std::int64_t) + FValues.capacity() * sizeof(float);
}
