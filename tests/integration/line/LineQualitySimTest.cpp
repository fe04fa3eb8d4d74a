// The line-quality counters of a session against what velta-sim did on the line: every
// answer the simulator dropped is a miss and every answer it spoiled is a checksum error,
// counted exactly, per device and for the line.

#include "SessionSim.h"

namespace {

// Waits until neither side has sent anything for a while: the worker has finished the
// request it was in when the work was switched off.
void WaitUntilLineIsStill(TVeltaSim& sim) {
    auto requests = sim.Counters().FRequests;
    for (auto still = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - still < std::chrono::milliseconds(700);) {
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        if (const auto now = sim.Counters().FRequests; now != requests) {
            requests = now;
            still = std::chrono::steady_clock::now();
        }
    }
}

TEST_F(SessionSim, QualityCountsEveryInjectedDropAndBadChecksumExactly) {
    const std::vector<int> addresses = {2, 9, 30};
    ASSERT_NO_FATAL_FAILURE(
        StartLine(FastLine({SimDevice(2, 4), SimDevice(9, 2), SimDevice(30, 11)})));
    // Long answer times: an answer that comes late on a loaded machine would be a miss the
    // simulator did not cause.
    session->setTimeConstant(tcTimeoutConstant, 250);
    session->setTimeConstant(tcCmdTimeoutConstant, 300);
    ASSERT_NO_FATAL_FAILURE(SearchAll({2, 9, 30}));
    session->setfSearchLostDevices(false); // polls and the session's own commands only
    // With stress beside it, the simulator's thread has been seen to answer more than 250 ms
    // late. Each dropped answer costs the whole wait: fewer faults are counted.
    session->setTimeConstant(tcTimeoutConstant, 600);
    session->setTimeConstant(tcCmdTimeoutConstant, 700);
    TSimFaultShares faults;
    faults.FDrop = 0.05;
    faults.FCorruptCrc = 0.05;
    faults.FWrongAddress = 0.02;
    sim->Line().SetFaults(faults);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const TSimCounters c = sim->Counters();
            return c.FDropped >= 20 && c.FCorruptedCrc >= 20 && c.FWrongAddress >= 8;
        },
        std::chrono::seconds(120)));
    session->setWork(false);
    WaitUntilLineIsStill(*sim);

    const TSimCounters c = sim->Counters();
    const TLineQualitySnapshot q = session->GetQuality();
    for (int a : addresses) {
        const TQualityCounters& d = q.Devices[static_cast<std::size_t>(a)];
        SCOPED_TRACE("address " + std::to_string(a));
        EXPECT_EQ(d.Misses, c.FDroppedByAddress[a]);
        EXPECT_EQ(d.CrcErrors, c.FCorruptedCrcByAddress[a]);
        EXPECT_EQ(d.Requests(), c.FByAddress[a]);
        EXPECT_EQ(d.Answers + d.Misses + d.CrcErrors + d.LengthErrors + d.OtherErrors,
                  d.Requests());
        EXPECT_EQ(d.LengthErrors, 0u);
        EXPECT_GT(d.Latency.Count, 0u);
        EXPECT_LE(d.Latency.MinUs, d.Latency.MaxUs);
        EXPECT_EQ(d.Found, static_cast<std::uint64_t>(log.Count(log.Found, a)));
        EXPECT_EQ(d.Lost, static_cast<std::uint64_t>(log.Count(log.Lost, a)));
    }
    EXPECT_EQ(q.Line.CrcErrors, c.FCorruptedCrc);
    EXPECT_EQ(q.Line.OtherErrors, c.FWrongAddress);
    // Polls of the search to empty addresses included: every poll on the wire is counted.
    EXPECT_EQ(q.Line.Polls, c.Polls());
    EXPECT_GT(q.PollsPerSecond(), 0.0);
    EXPECT_GT(q.BusyRatio(), 0.0);
    EXPECT_LE(q.BusyRatio(), 1.0);
}

// A command whose answers are lost is tried again: each attempt after the first is a retry.
TEST_F(SessionSim, QualityCountsTheRetriesOfACommand) {
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine({SimDevice(4, 4)})));
    // Long answer times, as above: on a loaded machine a late answer would lose the device
    // before its key is agreed, and the search for lost devices is off below.
    session->setTimeConstant(tcTimeoutConstant, 250);
    session->setTimeConstant(tcCmdTimeoutConstant, 300);
    ASSERT_NO_FATAL_FAILURE(SearchAll({4}));
    session->setfSearchLostDevices(false);
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(4) != 0; }));
    // The session's own commands to the new device (key, clock) are over: the retries
    // counted below are the test command's alone.
    auto commands = sim->Counters().FRequests - sim->Counters().Polls();
    for (auto still = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - still < std::chrono::milliseconds(1500);) {
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        const TSimCounters c = sim->Counters();
        if (c.FRequests - c.Polls() != commands) {
            commands = c.FRequests - c.Polls();
            still = std::chrono::steady_clock::now();
        }
    }
    const int attempts = session->GetSettings().AssignmentReloop;
    ASSERT_GE(attempts, 2);
    const TQualityCounters before = session->GetQuality().Devices[4];
    // Every answer lost, but only for a moment: the device stays known.
    TSimFaultShares mute;
    mute.FDrop = 1.0;
    sim->Line().ModifyDevice(4, [&](TSimDevice& d) { d.FFaults = mute; });
    const std::int32_t n = session->mCommandRSS(nullptr, 0, 1027, TStringBytes{4, 6, 0, 13, 0, 0},
                                                0, nullptr, -1, 0, 1, nullptr);
    ASSERT_GT(n, 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers.count(n) == 1; }));
    sim->Line().ModifyDevice(4, [](TSimDevice& d) { d.FFaults.reset(); });
    EXPECT_TRUE(log.Answers[n].IsEmpty());
    const TQualityCounters after = session->GetQuality().Devices[4];
    EXPECT_EQ(after.Retries - before.Retries, static_cast<std::uint64_t>(attempts - 1));
    EXPECT_GE(after.Misses - before.Misses, static_cast<std::uint64_t>(attempts));
}

} // namespace
