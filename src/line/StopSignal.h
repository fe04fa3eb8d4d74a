#pragma once
// The stop request of a line worker as one futex word: the worker sleeps out its pauses
// between frames in one system call with an absolute deadline that ends at once when the
// session stops. A condition variable costs a second call on every wake-up (the mutex it
// takes back is marked contended and handed on with a futex wake), and the pauses come
// with every frame on every line.

#include <atomic>
#include <chrono>
#include <cstdint>

class TStopSignal {
public:
    using TClock = std::chrono::steady_clock;

    // Wakes every sleeper, now and later, until Clear.
    void Raise();
    void Clear() { FRaised.store(0); }
    // Sleeps until `deadline` (monotonic clock); false when the signal is raised first.
    bool SleepUntil(TClock::time_point deadline) const;

private:
    std::atomic<std::uint32_t> FRaised{0};
};
