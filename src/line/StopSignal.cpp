#include "line/StopSignal.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex word is the atomic itself");

std::uint32_t* Word(const std::atomic<std::uint32_t>& flag) {
    return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&flag));
}

} // namespace

void TStopSignal::Raise() {
    FRaised.store(1);
    ::syscall(SYS_futex, Word(FRaised), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool TStopSignal::SleepUntil(TClock::time_point deadline) const {
    // steady_clock is CLOCK_MONOTONIC, the clock of FUTEX_WAIT_BITSET's absolute time-out:
    // the pause ends on time however late the thread gets to the call.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (FRaised.load() == 0) {
        if (::syscall(SYS_futex, Word(FRaised), FUTEX_WAIT_BITSET_PRIVATE, 0, &at, nullptr,
                      FUTEX_BITSET_MATCH_ANY) != 0 &&
            errno == ETIMEDOUT) {
            return FRaised.load() == 0;
        }
        // Woken (by Raise, or spuriously), interrupted, or the word changed: look again.
    }
    return false;
}
