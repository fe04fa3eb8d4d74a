#pragma once
// TTrendRing: the samples of one trended row, (time, value), in a ring of fixed capacity:
// once full, each new sample replaces the oldest. Times and values are kept in two arrays
// (12 bytes a sample, no padding); the arrays grow with the samples up to the capacity, so
// a row read for a minute costs a minute of samples, not a day.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TTrendSample {
    std::int64_t TimeMs; // milliseconds since 1970-01-01 UTC
    float Value;
    bool operator==(const TTrendSample&) const = default;
};

class TTrendRing {
public:
    // A day at one reading per second.
    static constexpr std::size_t DayCapacity = 86'400;

    explicit TTrendRing(std::size_t capacity = DayCapacity);

    // Appends a sample. A time earlier than the newest one's (the wall clock was set back)
    // is taken as the newest one's, so the samples stay in time order.
    void Append(std::int64_t timeMs, float value);

    std::size_t Size() const { return FTimes.size(); }
    std::size_t Capacity() const { return FCapacity; }
    bool Empty() const { return FTimes.empty(); }
    // Sample i, 0 the oldest.
    TTrendSample At(std::size_t i) const;
    TTrendSample Newest() const { return At(Size() - 1); }
    // The bytes the samples hold (allocated, not only used).
    std::size_t MemoryBytes() const;

private:
    std::size_t Slot(std::size_t i) const { return (FOldest + i) % FTimes.size(); }

    std::size_t FCapacity;
    std::size_t FOldest = 0; // slot of the oldest sample once full
    std::vector<std::int64_t> FTimes;
    std::vector<float> FValues;
};
