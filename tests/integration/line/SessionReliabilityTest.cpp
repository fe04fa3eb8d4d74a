#include "SessionSim.h"

#include <dirent.h>
#include <fstream>

namespace {

// Session workers of this process still running (they are named "rssess<port>").
int SessionWorkers() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            n += name.rfind("rssess", 0) == 0;
        }
        ::closedir(d);
    }
    return n;
}

TEST_F(SessionSim, FindsDevicesWithTypesVersionsAndKeys) {
    TSimDevice loader = SimDevice(9, 5, 103);
    loader.FInLoader = true;
    ASSERT_NO_FATAL_FAILURE(
        StartLine(FastLine({SimDevice(2, 14, 0x0105), SimDevice(5, 4, 110), loader})));
    ASSERT_NO_FATAL_FAILURE(SearchAll({2, 5, 9}));
    EXPECT_EQ(session->GetDeviceTypes(2), 14);
    EXPECT_EQ(session->GetDeviceVersions(2), 0x0105u);
    EXPECT_EQ(session->getDevices(2), 4);
    EXPECT_TRUE(session->GetDeviceInLoader(9));
    EXPECT_EQ(session->GetDeviceVersions(9), 103u);
    // Keys were offered and confirmed: both sides hold the same key.
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(5) != 0; }));
    EXPECT_EQ(sim->Line().SessionKey(5).value_or(0), session->GetKey(5) & 0xFF);
    ASSERT_TRUE(PumpUntil([&] { return sim->Counters().FScrambled > 10; }));
}

// The receipt is the fixed frame a, 6, 0, 3, 0, 1: it goes in clear even while polls and
// commands to the device are scrambled with its key.
TEST_F(SessionSim, EventReceiptsGoInClearWhileTheDeviceHoldsAKey) {
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine({SimDevice(5, 4)})));
    ASSERT_NO_FATAL_FAILURE(SearchAll({5}));
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(5) != 0; }));
    sim->ResetCounters();
    constexpr int Events = 6;
    for (int i = 1; i <= Events; ++i) {
        TSimEvent ev;
        ev.FAnswerCode = i % 2 ? 4 : 12;
        ev.FCode = 5;
        ev.FZone = static_cast<std::uint8_t>(i);
        sim->Line().InjectEvent(5, ev);
    }
    ASSERT_TRUE(PumpUntil([&] { return sim->Counters().FEventsConfirmed >= Events; }));
    const TSimCounters c = sim->Counters();
    EXPECT_GT(c.FScrambled, 0u); // the key is in use
    EXPECT_GE(c.Receipts(), static_cast<std::uint64_t>(Events));
    EXPECT_EQ(c.FScrambledReceipts, 0u);
    EXPECT_EQ(session->GetKey(5) & 0xFF, sim->Line().SessionKey(5).value_or(0));
}

TEST_F(SessionSim, CommandsGetTheirAnswersAndALostDeviceAnEmptyOne) {
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine({SimDevice(3, 4)})));
    ASSERT_NO_FATAL_FAILURE(SearchAll({3}));
    session->setfSearchLostDevices(false);
    const auto typeQueries = sim->Counters().FByCommand[13];
    const TStringBytes typeQuery{3, 6, 0, 13, 0, 0};
    const int n1 = session->mCommandRSS(nullptr, 0, 1027, typeQuery, 0, nullptr, -1, 0, 1, nullptr);
    const int n2 = session->mCommandRSS(nullptr, 0, 1027, TStringBytes{44, 6, 0, 13, 0, 0}, 0,
                                        nullptr, -1, 0, 1, nullptr);
    ASSERT_GT(n1, 0);
    EXPECT_EQ(n2, n1 + 1);
    ASSERT_TRUE(PumpUntil([&] { return log.Answers.size() == 2; }));
    ASSERT_GE(log.Answers[n1].Size(), 6u);
    EXPECT_EQ(log.Answers[n1][3], 0); // type answer
    EXPECT_EQ(log.Answers[n1][4], 4);
    EXPECT_TRUE(log.Answers[n2].IsEmpty());
    // Only the command to the known device went out.
    EXPECT_EQ(sim->Counters().FByCommand[13] - typeQueries, 1u);
}

// A device busy once answers a command after the session gave up on it; the retry takes
// that late answer, and the device then answers the retry as well. That second answer is
// not taken for the next command's: every command gets the answer about its own element.
TEST_F(SessionSim, AnswerThatComesLateOnceLeavesTheNextCommandsTheirOwnAnswers) {
    constexpr int Elements = 6;
    constexpr std::uint8_t ReadParameter = 87, ParameterAnswer = 0x58;
    TSimDevice device = SimDevice(3, 4);
    for (int id = 1; id <= Elements; ++id) {
        TSimElement element;
        element.FId = id;
        device.FElements.push_back(element);
    }
    device.FLateCommand = ReadParameter;
    device.FLateAnswers = 1;
    device.FLateMs = 400; // past the first wait (300 ms), well within the retry's (380 ms)
    TSimScenario line = FastLine({device});
    // Answers take as long as on a real line: longer than the session's pause after one.
    line.FLine.FBaud = 9600;
    line.FLine.FWireTime = true;
    line.FLine.FTurnaroundMs = 2;
    ASSERT_NO_FATAL_FAILURE(StartLine(line));
    TRSSessionSettings s = session->GetSettings();
    s.CmdTimeoutConstant = 300;
    session->SetSettings(s);
    ASSERT_NO_FATAL_FAILURE(SearchAll({3}));
    session->setfSearchLostDevices(false);
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(3) != 0; }));
    std::map<int, int> elementOf;
    for (int id = 1; id <= Elements; ++id) {
        const TStringBytes read{3, 8, 0, ReadParameter, 1, 0, 0, static_cast<std::uint8_t>(id)};
        const int n = session->mCommandRSS(nullptr, 0, 1027, read, 0, nullptr, -1, 0, 1, nullptr);
        ASSERT_GT(n, 0);
        elementOf[n] = id;
    }
    ASSERT_TRUE(PumpUntil([&] { return log.Answers.size() == elementOf.size(); }));
    for (const auto& [n, id] : elementOf) {
        SCOPED_TRACE("element " + std::to_string(id));
        const TStringBytes& answer = log.Answers[n];
        ASSERT_GE(answer.Size(), 6u);
        EXPECT_EQ(answer[3], ParameterAnswer);
        EXPECT_EQ(answer[5], id);
    }
    EXPECT_GE(sim->Counters().FByCommand[ReadParameter], Elements + 1u); // the retry went out
}

TEST_F(SessionSim, FaultyLineLosesNoDeviceAndDeliversEveryEvent) {
    std::vector<TSimDevice> devices = {SimDevice(1, 4), SimDevice(7, 2), SimDevice(20, 11)};
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine(devices)));
    ASSERT_NO_FATAL_FAILURE(SearchAll({1, 7, 20}));
    session->setfSearchLostDevices(false); // polls only
    session->setTimeConstant(tcTimeoutConstant, 25);
    sim->Line().SetFaults({0.05, 0.05, 0, 0});
    sim->ResetCounters();
    // Each event carries its own number in the zone byte.
    constexpr int EventsPerDevice = 40;
    for (int i = 1; i <= EventsPerDevice; ++i) {
        for (const auto& d : devices) {
            TSimEvent ev;
            ev.FAnswerCode = i % 2 ? 4 : 12;
            ev.FCode = 5;
            ev.FZone = static_cast<std::uint8_t>(i);
            sim->Line().InjectEvent(d.FAddress, ev);
        }
    }
    ASSERT_TRUE(
        PumpUntil([&] { return sim->Counters().Polls() > 2000; }, std::chrono::seconds(90)));
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& d : devices) {
            if (sim->Line().PendingEvents(d.FAddress) != 0) {
                return false;
            }
        }
        return true;
    }));
    session->setWork(false);
    EXPECT_GT(sim->Counters().FDropped, 0u);
    EXPECT_GT(sim->Counters().FCorruptedCrc, 0u);
    EXPECT_TRUE(log.Lost.empty());
    std::map<std::pair<int, int>, int> seen;
    for (const auto& f : log.Events) {
        if (f[4] == 5) {
            ++seen[{f[1], f[5]}];
        }
    }
    for (const auto& d : devices) {
        for (int i = 1; i <= EventsPerDevice; ++i) {
            const int n = seen[{d.FAddress, i}];
            // Twice only when a receipt was lost on the way.
            EXPECT_TRUE(n == 1 || n == 2) << "device " << d.FAddress << " event " << i << ": " << n;
        }
    }
}

TEST_F(SessionSim, SilentDeviceIsLostAfterTimeAndMissesAndFoundAgainWithANewKey) {
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine({SimDevice(4, 4), SimDevice(6, 4)})));
    session->ChangeSettings([](TRSSessionSettings& s) {
        s.DeviceTimeout = 1;
        s.ContractsNoAnswer = 5;
    });
    ASSERT_NO_FATAL_FAILURE(SearchAll({4, 6}));
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(4) != 0; }));
    const auto pollsBefore = sim->Counters().FByAddress[4];
    const auto silencedAt = std::chrono::steady_clock::now();
    sim->Line().SetDevicePresent(4, false);
    ASSERT_TRUE(PumpUntil([&] { return log.Count(log.Lost, 4) == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - silencedAt, std::chrono::milliseconds(900));
    EXPECT_GT(sim->Counters().FByAddress[4] - pollsBefore, 5u);
    EXPECT_EQ(session->GetKey(4), 0);
    EXPECT_EQ(log.Count(log.Lost, 6), 0);

    sim->Line().SetDevicePresent(4, true); // comes back reset, without a key
    ASSERT_TRUE(PumpUntil([&] { return log.Count(log.Found, 4) == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(4) != 0; }));
    EXPECT_EQ(sim->Line().SessionKey(4).value_or(0), session->GetKey(4) & 0xFF);
    EXPECT_EQ(log.Count(log.Lost, 4), 1);
}

TEST_F(SessionSim, DeviceRefusingPollsWithTheErrorReplyIsAFalseDevice) {
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine({SimDevice(8, 4), SimDevice(9, 4)})));
    ASSERT_NO_FATAL_FAILURE(SearchAll({8, 9}));
    TSimFaultShares refuses;
    refuses.FErrorReply = 1.0;
    sim->Line().ModifyDevice(8, [&](TSimDevice& d) { d.FFaults = refuses; });
    ASSERT_TRUE(PumpUntil([&] { return log.Count(log.False, 8) == 1; }));
    EXPECT_EQ(session->getDevices(8), DEV_SILENT);
    const auto polls = sim->Counters().FByAddress[8];
    ASSERT_TRUE(PumpUntil([&] { return sim->Counters().FByAddress[8] > polls + 5; }));
    EXPECT_EQ(log.Count(log.False, 8), 1);
    EXPECT_TRUE(log.False.size() == 1);
    // Healthy again: found again.
    sim->Line().ModifyDevice(8, [](TSimDevice& d) { d.FFaults.reset(); });
    ASSERT_TRUE(PumpUntil([&] { return log.Count(log.Found, 8) == 2; }));
}

// An answer whose code the poll does not allow fails the answer check like a spoiled one:
// the poll missed. With a few per cent of them the devices stay found, keep their keys and
// clocks, and the reads queued for them are answered.
TEST_F(SessionSim, UnexpectedAnswerCodeToAPollIsAMissedAnswer) {
    TSimScenario line = FastLine({SimDevice(8, 4), SimDevice(9, 2)});
    line.FLine.FBaud = 9600;
    line.FLine.FWireTime = true;
    line.FLine.FTurnaroundMs = 2;
    ASSERT_NO_FATAL_FAILURE(StartLine(line));
    ASSERT_NO_FATAL_FAILURE(SearchAll({8, 9}));
    session->setfSearchLostDevices(false);
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(8) != 0 && session->GetKey(9) != 0; }));
    // Each found device has its clock set. A set-time whose answer came too late (a slow
    // machine, a sanitizer build) is sent again, so the count is taken once it has stood
    // still for two seconds.
    ASSERT_TRUE(PumpUntil([&] { return sim->Counters().FByCommand[41] >= 2; }));
    auto clockSets = sim->Counters().FByCommand[41];
    for (auto still = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - still < std::chrono::seconds(2);) {
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        if (const auto now = sim->Counters().FByCommand[41]; now != clockSets) {
            clockSets = now;
            still = std::chrono::steady_clock::now();
        }
    }
    const int key8 = session->GetKey(8), key9 = session->GetKey(9);
    TSimFaultShares shares;
    shares.FUnexpectedCode = 0.03;
    sim->Line().SetFaults(shares);
    std::vector<int> reads;
    for (int i = 0; i < 20; ++i) {
        const std::uint8_t a = i % 2 ? 8 : 9;
        reads.push_back(session->mCommandRSS(nullptr, 0, 1027, TStringBytes{a, 6, 0, 13, 0, 0}, 0,
                                             nullptr, -1, 0, 1, nullptr));
    }
    ASSERT_TRUE(
        PumpUntil([&] { return sim->Counters().FUnexpectedCode >= 8; }, std::chrono::seconds(40)));
    ASSERT_TRUE(PumpUntil([&] { return log.Answers.size() == reads.size(); }));
    for (int n : reads) {
        EXPECT_GE(log.Answers[n].Size(), 6u) << "read " << n;
    }
    EXPECT_TRUE(log.False.empty());
    EXPECT_EQ(log.Count(log.Found, 8), 1);
    EXPECT_EQ(log.Count(log.Found, 9), 1);
    EXPECT_TRUE(log.Lost.empty());
    EXPECT_EQ(session->GetKey(8), key8);
    EXPECT_EQ(session->GetKey(9), key9);
    EXPECT_EQ(sim->Counters().FByCommand[41], clockSets);
}

TEST_F(SessionSim, ClosedPseudoTerminalReopenLoopReportsLostAndRecovers) {
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine({SimDevice(3, 4), SimDevice(12, 2)})));
    ASSERT_NO_FATAL_FAILURE(SearchAll({3, 12}));
    EXPECT_EQ(SessionWorkers(), 1);
    sim->Stop(); // the master side goes away under the session
    ASSERT_TRUE(
        PumpUntil([&] { return log.Count(log.Lost, 3) == 1 && log.Count(log.Lost, 12) == 1; }));
    EXPECT_GE(session->GetCounters().StatReInit, 20u);
    // A new simulator on another pseudo-terminal: the reopen loop finds the new path. The old
    // one is released only once the session works on the new path, so its pseudo-terminal
    // number cannot pass to another test while the session still reopens the old path.
    std::unique_ptr<TVeltaSim> previous = std::move(sim);
    sim = std::make_unique<TVeltaSim>(FastLine({SimDevice(3, 4), SimDevice(12, 2)}));
    ASSERT_TRUE(sim->Start());
    PointPortAtSim();
    ASSERT_TRUE(
        PumpUntil([&] { return log.Count(log.Found, 3) == 2 && log.Count(log.Found, 12) == 2; }));
    previous.reset();
    session.reset();
    sim.reset();
    EXPECT_EQ(SessionWorkers(), 0);
}

TEST_F(SessionSim, StoppedAndRestartedSessionAnswersEveryQueuedCommand) {
    ASSERT_NO_FATAL_FAILURE(StartLine(FastLine({SimDevice(3, 4)})));
    ASSERT_NO_FATAL_FAILURE(SearchAll({3}));
    std::vector<int> numbers;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) {
            numbers.push_back(session->mCommandRSS(
                nullptr, 0, 1027, TStringBytes{3, 6, 0, 13, 0, 0}, 0, nullptr, -1, 0, 1, nullptr));
        }
        session->setWork(false);
        PumpUntil([] { return false; }, std::chrono::milliseconds(30));
        session->setWork(true);
    }
    ASSERT_TRUE(PumpUntil([&] { return log.Answers.size() == numbers.size(); }))
        << log.Answers.size() << " of " << numbers.size();
    for (int n : numbers) {
        EXPECT_EQ(log.Answers.count(n), 1u);
    }
}

} // namespace
