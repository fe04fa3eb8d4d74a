#include "line/StopSignal.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TStopSignal::TStopSignal() : FFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TStopSignal::~TStopSignal() {
    if (FFd >= 0) {
        ::close(FFd);
    }
}

void TStopSignal::Raise() {
    const std::uint64_t one = 1;
    // Only a counter at its maximum refuses the write, and that is raised already.
    while (FFd >= 0 && ::write(FFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void TStopSignal::Clear() {
    std::uint64_t count = 0;
    while (FFd >= 0 && ::read(FFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool TStopSignal::SleepUntil(TClock::time_point deadline) const {
    pollfd p{FFd, POLLIN, 0};
    for (;;) {
        const auto left = deadline - TClock::now();
        if (left <= TClock::duration::zero()) {
            return true;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<time_t>(ns / 1000000000),
                            static_cast<long>(ns % 1000000000)};
        const int r = ::ppoll(&p, 1, &wait, nullptr);
        if (r > 0) {
            return false;
        }
        if (r < 0 && errno != EINTR && errno != EAGAIN) {
            // Cannot watch the signal: the pause still lasts its full time.
            const auto at =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch())
                    .count();
            const timespec until{static_cast<time_t>(at / 1000000000),
                                 static_cast<long>(at % 1000000000)};
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
            return true;
        }
    }
}
