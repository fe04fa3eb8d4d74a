// The pauses between attempts to reach a lost hub: one second doubling to thirty, again
// from one second once the hub was back; and when attempts are made at all.

#include "hub/HubReconnect.h"

#include "support/PumpEvents.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

TEST(HubReconnectSchedule, OneSecondDoublingToThirtyAndAgainAfterAReset) {
    THubReconnectSchedule schedule;
    std::vector<ms> pauses;
    for (int i = 0; i < 8; ++i) {
        pauses.push_back(schedule.Next());
    }
    EXPECT_EQ(pauses, (std::vector<ms>{1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s}));
    schedule.Reset();
    EXPECT_EQ(schedule.Next(), 1s);
    EXPECT_EQ(schedule.Next(), 2s);
}

TEST(HubReconnectSchedule, AShortenedScheduleKeepsItsShape) {
    THubReconnectSchedule schedule(10ms, 35ms);
    std::vector<ms> pauses;
    for (int i = 0; i < 4; ++i) {
        pauses.push_back(schedule.Next());
    }
    EXPECT_EQ(pauses, (std::vector<ms>{10ms, 20ms, 35ms, 35ms}));
}

class HubReconnect : public ::testing::Test {
protected:
    HubReconnect() {
        reconnect.SetSchedule(THubReconnectSchedule(1ms, 4ms));
        reconnect.OnPause = [this](ms pause) { pauses.push_back(pause); };
    }
    int attempts = 0;
    std::vector<ms> pauses;
    THubReconnect reconnect{[this] { ++attempts; }};
};

TEST_F(HubReconnect, EveryFailureIsFollowedByOneAttemptAfterAGrowingPause) {
    reconnect.SetWanted(true);
    for (int i = 1; i <= 4; ++i) {
        reconnect.Failed();
        // A second report of the same failure (an error, then the close) waits no longer.
        reconnect.Failed();
        ASSERT_TRUE(PumpUntil([&] { return attempts == i; }, 10s)) << i;
    }
    EXPECT_EQ(pauses, (std::vector<ms>{1ms, 2ms, 4ms, 4ms}));
    // Back: the next loss starts at the first pause again.
    reconnect.Up();
    reconnect.Failed();
    ASSERT_TRUE(PumpUntil([&] { return attempts == 5; }, 10s));
    EXPECT_EQ(pauses.back(), 1ms);
}

TEST_F(HubReconnect, NoAttemptsUnlessWantedAndNoneAfterBeingLetGo) {
    reconnect.Failed();
    EXPECT_FALSE(reconnect.Waiting());
    reconnect.Now();
    EXPECT_EQ(attempts, 0);

    reconnect.SetWanted(true);
    reconnect.SetSchedule(THubReconnectSchedule(60s, 60s));
    reconnect.Failed();
    EXPECT_TRUE(reconnect.Waiting());
    // Let go while an attempt waits: it is not made.
    reconnect.SetWanted(false);
    EXPECT_FALSE(reconnect.Waiting());
    PumpUntil([] { return false; }, 20ms);
    EXPECT_EQ(attempts, 0);

    // The user's attempt comes at once and cancels the waiting one.
    reconnect.SetWanted(true);
    reconnect.Failed();
    reconnect.Now();
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(reconnect.Waiting());
}

} // namespace
