// Fault injection and counters, observed by a master on a real pseudo-terminal.

#include "SimTestClient.h"
#include "SimTestScenario.h"
#include "VeltaSim.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TVeltaSim> StartSim(const TSimScenario& scenario) {
    auto sim = std::make_unique<TVeltaSim>(scenario);
    std::string error;
    EXPECT_TRUE(sim->Start(&error)) << error;
    return sim;
}

TEST(SimFaults, EachFaultIsSeenByTheAnswerCheck) {
    struct {
        const char* name;
        TSimFaultShares shares;
        LineFrames::EAnswerCheck result;
        std::uint64_t TSimCounters::*counter;
    } cases[] = {
        {"crc", {0, 1, 0, 0}, LineFrames::AC_CRC, &TSimCounters::FCorruptedCrc},
        {"address", {0, 0, 1, 0}, LineFrames::AC_ADDRESS, &TSimCounters::FWrongAddress},
        {"code", {0, 0, 0, 1}, LineFrames::AC_CODE, &TSimCounters::FUnexpectedCode},
        // The error reply passes the check: the master takes it as the device's refusal.
        {"error reply", {0, 0, 0, 0, 1}, LineFrames::AC_OK, &TSimCounters::FErrorReplies},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSimScenario s = SimTestScenario();
        s.FFaults = c.shares;
        auto sim = StartSim(s);
        auto client = TSimTestClient::Pty(sim->SlavePath());
        for (int i = 0; i < 3; ++i) {
            auto ex = client->Exchange(LineFrames::TypeQueryRequest(6));
            ASSERT_TRUE(ex.Answered());
            EXPECT_EQ(ex.FCheck.Result, c.result);
        }
        auto counters = sim->Counters();
        EXPECT_EQ(counters.*c.counter, 3u);
        EXPECT_EQ(counters.FAnswers, 3u);
    }
}

TEST(SimFaults, DroppedAnswersAndTheirShare) {
    TSimScenario s = SimTestScenario();
    s.FFaults.FDrop = 1;
    auto sim = StartSim(s);
    auto client = TSimTestClient::Pty(sim->SlavePath());
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::PollRequest(1)));
    ASSERT_TRUE(sim->WaitFor([](const TSimCounters& c) { return c.FDropped == 1; }, 5000ms));

    // Half the answers lost: over many requests some come and some do not, and every
    // request is either answered or counted as dropped.
    TSimFaultShares half;
    half.FDrop = 0.5;
    sim->Line().SetFaults(half);
    sim->ResetCounters();
    int answered = 0;
    const int requests = 40;
    for (int i = 0; i < requests; ++i)
        answered += client->Exchange(LineFrames::TypeQueryRequest(6), 150ms).Ok();
    ASSERT_TRUE(sim->WaitFor(
        [&](const TSimCounters& c) { return c.FByCommand[13] == std::uint64_t(requests); },
        5000ms));
    // Every answer is on the line (six bytes each) before the late ones are collected: an
    // answer slower than the short wait above arrives later, and every answer is one frame.
    ASSERT_TRUE(
        sim->WaitFor([](const TSimCounters& c) { return c.FBytesSent == c.FAnswers * 6; }, 5000ms));
    while (!client->ReadAnswer(300ms).empty())
        ++answered;
    auto c = sim->Counters();
    EXPECT_GT(answered, 0);
    EXPECT_LT(answered, requests);
    EXPECT_EQ(c.FAnswers + c.FDropped, std::uint64_t(requests));
    EXPECT_EQ(c.FAnswers, std::uint64_t(answered));
}

TEST(SimFaults, OneDeviceFaultsDoNotTouchTheOthers) {
    TSimScenario s = SimTestScenario();
    TSimFaultShares bad;
    bad.FCorruptCrc = 1;
    s.FindDevice(6)->FFaults = bad;
    auto sim = StartSim(s);
    auto client = TSimTestClient::Pty(sim->SlavePath());
    EXPECT_EQ(client->Exchange(LineFrames::TypeQueryRequest(6)).FCheck.Result, LineFrames::AC_CRC);
    EXPECT_TRUE(client->Exchange(LineFrames::TypeQueryRequest(1)).Ok());
}

TEST(SimFaults, SilenceAndAbsenceWindows) {
    TSimScenario s = SimTestScenario();
    s.FindDevice(6)->FAbsent = {{0, 3600}};
    auto sim = StartSim(s);
    auto client = TSimTestClient::Pty(sim->SlavePath());
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::TypeQueryRequest(6)));
    EXPECT_TRUE(client->Exchange(LineFrames::TypeQueryRequest(1)).Ok());

    sim->Line().SilenceFor(3600);
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::TypeQueryRequest(1)));
    ASSERT_TRUE(sim->WaitFor([](const TSimCounters& c) { return c.FSilenced == 1; }, 5000ms));
    sim->Line().SilenceFor(0);
    EXPECT_TRUE(client->Exchange(LineFrames::TypeQueryRequest(1)).Ok());

    // The scenario's own quiet window covers the whole line.
    TSimScenario quiet = SimTestScenario();
    quiet.FSilent = {{0, 3600}};
    auto quietSim = StartSim(quiet);
    auto quietClient = TSimTestClient::Pty(quietSim->SlavePath());
    EXPECT_TRUE(quietClient->ExpectNoAnswer(LineFrames::TypeQueryRequest(1)));
    EXPECT_TRUE(quietSim->WaitFor([](const TSimCounters& c) { return c.FSilenced == 1; }, 5000ms));
}

TEST(SimCounters, CountWhatWentOverTheLine) {
    auto sim = StartSim(SimTestScenario());
    auto client = TSimTestClient::Pty(sim->SlavePath());
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(client->Exchange(LineFrames::PollRequest(1)).Ok());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client->Exchange(LineFrames::TypeQueryRequest(6)).Ok());
    client->ExpectNoAnswer(LineFrames::ReceiptRequest(1), 50ms);
    ASSERT_TRUE(client->Exchange(LineFrames::ReadLoopRequest(1, 1)).Ok());

    auto c = sim->Counters();
    EXPECT_EQ(c.FRequests, 15u);
    EXPECT_EQ(c.Polls(), 10u);
    EXPECT_EQ(c.FByCommand[13], 3u);
    EXPECT_EQ(c.Receipts(), 1u);
    EXPECT_EQ(c.FByCommand[27], 1u);
    EXPECT_EQ(c.FByAddress[1], 12u);
    EXPECT_EQ(c.FByAddress[6], 3u);
    EXPECT_EQ(c.FAnswers, 14u);
    EXPECT_GT(c.FPollsPerSecond, 0);
    EXPECT_GE(c.FBytesReceived, 15u * 6);
    // The serving thread counts written bytes after the write, which the client may beat.
    EXPECT_TRUE(
        sim->WaitFor([](const TSimCounters& x) { return x.FBytesSent >= 14u * 6; }, 5000ms));

    sim->ResetCounters();
    EXPECT_EQ(sim->Counters().FRequests, 0u);
}

} // namespace
