/*
 * Tests TLineQuality, which takes one Request call per exchange (address, command, send and end
 * times, outcome), plus Retry and device notices, and reports counters through Snapshot. A table
 * of request lists checks the counters of address 5 and the line-wide busy ratio and poll rate.
 * Further tests check that line totals sum over all addresses, which notices count, how answer
 * checks map to outcomes, and that Reset clears everything. All times are offsets from one t0, so
 * every expectation is exact.
 */
#include "line/LineQuality.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using TClock = TLineQuality::TClock;
using std::chrono::microseconds;

// One request of a table: address, command, start (us after t0), duration (us), outcome.
struct TRequestRow {
    std::uint8_t Address;
    std::uint8_t Command;
    long long StartUs;
    // TookUs sets the end time: it adds to busy time for every outcome, but to latency only for
    // answered requests.
    long long TookUs;
    EQualityOutcome Outcome;
};

struct TQualityCase {
    const char* Name;
    std::vector<TRequestRow> Requests;
    long long SnapshotAtUs; // after t0
    // Expected for address 5.
    std::uint64_t Polls, Commands, Answers, Misses, Crc, Length, Other;
    std::uint64_t LatencyMin, LatencyMax;
    double LatencyMean;
    double Busy;     // ratio of the line
    double PollRate; // polls per second of the line
};

class LineQualityTable : public ::testing::TestWithParam<TQualityCase> {};

TEST_P(LineQualityTable, CountsLatencyAndBusyRatio) {
    const TQualityCase& c = GetParam();
    // t0 comes from the real clock, but every time is an offset from it, so the results do not
    // depend on when the test runs.
    const TClock::time_point t0 = TClock::now();
    TLineQuality q;
    for (const TRequestRow& r : c.Requests) {
        const auto sent = t0 + microseconds(r.StartUs);
        q.Request(r.Address, r.Command, sent, sent + microseconds(r.TookUs), r.Outcome);
    }
    const TLineQualitySnapshot s = q.Snapshot(t0 + microseconds(c.SnapshotAtUs));
    // Devices is indexed by address. Only address 5 is checked here, while the busy ratio and poll
    // rate cover the whole line.
    const TQualityCounters& d = s.Devices[5];
    EXPECT_EQ(d.Polls, c.Polls);
    EXPECT_EQ(d.Commands, c.Commands);
    EXPECT_EQ(d.Answers, c.Answers);
    EXPECT_EQ(d.Misses, c.Misses);
    EXPECT_EQ(d.CrcErrors, c.Crc);
    EXPECT_EQ(d.LengthErrors, c.Length);
    EXPECT_EQ(d.OtherErrors, c.Other);
    EXPECT_EQ(d.Latency.MinUs, c.LatencyMin);
    EXPECT_EQ(d.Latency.MaxUs, c.LatencyMax);
    EXPECT_DOUBLE_EQ(d.Latency.MeanUs(), c.LatencyMean);
    // In EveryOutcome, busy time is 1+50+3+5+4+7 = 70 ms over the 500 ms from the first request,
    // giving 0.14. The two answers of 1 and 7 ms give a mean of 4000 us, and 3 command-1 polls in
    // 0.5 s give 6.0. With Nothing there is no wall time, and both ratios read 0.
    EXPECT_NEAR(s.BusyRatio(), c.Busy, 1e-9);
    EXPECT_NEAR(s.PollsPerSecond(), c.PollRate, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LineQualityTable,
    ::testing::Values(
        TQualityCase{"Nothing", {}, 1'000'000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0, 0.0},
        // Three answered polls of 2, 6 and 4 ms over one second from the first: mean 4 ms,
        // busy 12 ms of 1 s, 3 polls per second.
        TQualityCase{"AnsweredPolls",
                     {{5, 1, 0, 2000, QO_ANSWERED},
                      {5, 1, 300'000, 6000, QO_ANSWERED},
                      {5, 1, 600'000, 4000, QO_ANSWERED}},
                     1'000'000,
                     3,
                     0,
                     3,
                     0,
                     0,
                     0,
                     0,
                     2000,
                     6000,
                     4000.0,
                     0.012,
                     3.0},
        // Misses and bad answers count as requests and busy time but give no latency.
        TQualityCase{"EveryOutcome",
                     {{5, 1, 0, 1000, QO_ANSWERED},
                      {5, 1, 100'000, 50'000, QO_MISSED},
                      {5, 1, 200'000, 3000, QO_CRC},
                      {5, 27, 300'000, 5000, QO_LENGTH},
                      {5, 13, 400'000, 4000, QO_REJECTED},
                      {5, 13, 450'000, 7000, QO_ANSWERED}},
                     500'000,
                     3,
                     3,
                     2,
                     1,
                     1,
                     1,
                     1,
                     1000,
                     7000,
                     4000.0,
                     0.14,
                     6.0},
        // Other addresses and broadcasts share the line's busy time and polls, not the
        // device's counters. The wall time starts at the first request, 2 s before the
        // snapshot: 40 ms busy, 2 polls.
        TQualityCase{"OtherAddressesShareTheLine",
                     {{7, 1, 1'000'000, 10'000, QO_ANSWERED},
                      {0, 41, 1'100'000, 10'000, QO_SENT},
                      {5, 1, 1'200'000, 20'000, QO_ANSWERED}},
                     3'000'000,
                     1,
                     0,
                     1,
                     0,
                     0,
                     0,
                     0,
                     20'000,
                     20'000,
                     20'000.0,
                     0.02,
                     1.0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LineQuality, LineTotalsAreTheSumOfTheAddresses) {
    TLineQuality q;
    const auto t0 = TClock::now();
    q.Request(3, 1, t0, t0 + microseconds(900), QO_ANSWERED);
    q.Request(9, 1, t0, t0 + microseconds(300), QO_ANSWERED);
    q.Request(9, 1, t0, t0 + microseconds(40'000), QO_MISSED);
    q.Request(0, 41, t0, t0 + microseconds(100), QO_SENT);
    // Retry is counted for its address apart from any Request and appears in the line totals.
    q.Retry(9);
    const TLineQualitySnapshot s = q.Snapshot(t0 + microseconds(100'000));
    // Polls are the three command-1 requests to addresses 3 and 9, and the broadcast 41 is the one
    // command. The answers of 900 and 300 us give min 300, max 900 and mean 600; the 40 ms miss
    // adds no latency.
    EXPECT_EQ(s.Line.Polls, 3u);
    EXPECT_EQ(s.Line.Commands, 1u);
    EXPECT_EQ(s.Line.Answers, 2u);
    EXPECT_EQ(s.Line.Misses, 1u);
    EXPECT_EQ(s.Line.Retries, 1u);
    EXPECT_EQ(s.Line.Latency.MinUs, 300u);
    EXPECT_EQ(s.Line.Latency.MaxUs, 900u);
    EXPECT_DOUBLE_EQ(s.Line.Latency.MeanUs(), 600.0);
    // Address 0 counts as present because the broadcast was recorded for it; 4 and 128 never
    // appear in a request.
    EXPECT_TRUE(s.HasAddress(0));
    EXPECT_TRUE(s.HasAddress(3));
    EXPECT_FALSE(s.HasAddress(4));
    EXPECT_FALSE(s.HasAddress(128));
}

TEST(LineQuality, CountsLostAndFoundNoticesOnly) {
    TLineQuality q;
    q.Note(TDeviceFoundNotice{12});
    q.Note(TDeviceLostNotice{12});
    q.Note(TDeviceFoundNotice{12});
    // False-device and bad-loop notices reach Note but change neither Found nor Lost, and no
    // notice counts as a request.
    q.Note(TFalseDeviceNotice{12});
    q.Note(TBadLoopNotice{.Address = 12});
    const TLineQualitySnapshot s = q.Snapshot();
    EXPECT_EQ(s.Devices[12].Found, 2u);
    EXPECT_EQ(s.Devices[12].Lost, 1u);
    EXPECT_EQ(s.Devices[12].Requests(), 0u);
    // Notices alone are enough for HasAddress to report the address.
    EXPECT_TRUE(s.HasAddress(12));
}

TEST(LineQuality, AnswerChecksMapToOutcomes) {
    using namespace LineFrames;
    const std::pair<EAnswerCheck, EQualityOutcome> table[] = {
        {AC_OK, QO_ANSWERED},  {AC_CRC, QO_CRC},          {AC_LENGTH, QO_LENGTH},
        {AC_SHORT, QO_LENGTH}, {AC_ADDRESS, QO_REJECTED}, {AC_CODE, QO_REJECTED},
    };
    for (const auto& [check, outcome] : table) {
        // AC_SHORT is counted with length errors, and address or code mismatches become rejected
        // answers, which the table test counts as OtherErrors.
        EXPECT_EQ(QualityOutcomeOf(check), outcome) << check;
    }
}

TEST(LineQuality, ResetStartsAfresh) {
    TLineQuality q;
    const auto t0 = TClock::now();
    q.Request(5, 1, t0, t0 + microseconds(500), QO_ANSWERED);
    q.Reset();
    const TLineQualitySnapshot s = q.Snapshot(t0 + microseconds(1000));
    EXPECT_EQ(s.Line.Requests(), 0u);
    // The wall time is zero even though the snapshot is 1 ms after t0, so Reset clears the line's
    // start time along with the counters.
    EXPECT_EQ(s.WallSeconds, 0.0);
    EXPECT_EQ(s.BusyRatio(), 0.0);
}

} // namespace
