#pragma once
// The stop request of a line worker as a file descriptor (an eventfd): the worker sleeps
// out its pauses between frames in one system call that ends at the deadline or at once
// when the session stops. A condition variable costs a second call on every wake-up (the
// re-taken mutex is handed back with a futex wake), and the pauses come with every frame.

#include <chrono>

class TStopSignal {
public:
    using TClock = std::chrono::steady_clock;

    TStopSignal();
    ~TStopSignal();
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // False when the descriptor could not be made; the caller then waits its own way.
    bool Valid() const { return FFd >= 0; }
    // Wakes every sleeper, now and later, until Clear.
    void Raise();
    void Clear();
    // Sleeps until `deadline` (monotonic clock); false when the signal is raised first.
    bool SleepUntil(TClock::time_point deadline) const;

private:
    int FFd = -1;
};
