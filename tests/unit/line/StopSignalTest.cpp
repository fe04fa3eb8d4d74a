// The worker's pauses: a pause lasts until its deadline and never ends early, and a stop
// ends it at once, in a pause already running as in every later one until cleared.
#include "line/StopSignal.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using TClock = TStopSignal::TClock;

TEST(StopSignal, PauseLastsUntilItsDeadline) {
    TStopSignal signal;
    for (const auto length : {0us, 300us, 2000us, 15000us}) {
        const auto deadline = TClock::now() + length;
        EXPECT_TRUE(signal.SleepUntil(deadline)) << length.count();
        EXPECT_GE(TClock::now(), deadline) << length.count();
    }
}

TEST(StopSignal, RaiseEndsARunningPauseAndLaterOnesUntilCleared) {
    TStopSignal signal;
    const auto started = TClock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        signal.Raise();
    });
    EXPECT_FALSE(signal.SleepUntil(started + 60s));
    stopper.join();
    // Far below the minute asked for: woken by the signal, not by the deadline.
    EXPECT_LT(TClock::now() - started, 30s);
    EXPECT_FALSE(signal.SleepUntil(TClock::now() + 60s)); // still raised
    signal.Raise();                                       // twice is still one stop
    signal.Clear();
    const auto deadline = TClock::now() + 5ms;
    EXPECT_TRUE(signal.SleepUntil(deadline));
    EXPECT_GE(TClock::now(), deadline);
}
