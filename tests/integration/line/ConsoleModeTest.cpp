// Console mode of the line session against simulated KT50 consoles over a real
// pseudo-terminal: consoles found and identified, hooked devices, translated commands,
// events of the three data types, repeats and a lost console.
#include "VeltaSim.h"
#include "line/ConsoleSession.h"
#include "line/RSSForm.h"
#include "line/rssess.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace std::chrono_literals;

namespace {

constexpr int Port = 41;
constexpr double OneMinute = 1.0 / (24 * 60);

TSimScenario TwoConsoles() {
    TSimScenario s;
    s.FSeed = 3;
    TSimDevice d1 = SimDevice(1, 4, 110);
    TSimElement e;
    e.FId = 1;
    e.FStates = {0x10};
    d1.FElements.push_back(e);
    s.FConsoles = {SimConsole(3, 50, 210, {d1, SimDevice(12, 14, 203)}),
                   SimConsole(7, 51, 121, {SimDevice(2, 1, 105)})}; // 7 wants enlarged commands
    return s;
}

struct TRecorder {
    std::vector<TPKUNotice> Found, Lost, Hooked;
    std::vector<TStructEventFromPKU> Events;
    std::map<int, TStringBytes> Answers;

    void Attach(TRSSession& s) {
        s.FRSNewPKU = [this](TRSSession&, const TPKUNotice& n) { Found.push_back(n); };
        s.FRSLostPKU = [this](TRSSession&, const TPKUNotice& n) { Lost.push_back(n); };
        s.FInitializationDeviceConnectToPKU = [this](TRSSession&, const TPKUNotice& n) {
            Hooked.push_back(n);
        };
        s.FRSNewEventPKU = [this](TRSSession&, const TStructEventFromPKU& e) {
            Events.push_back(e);
        };
        s.FRSAnswerAsyncCommand = [this](TRSSession&, std::uintptr_t, std::int32_t,
                                         std::int32_t guid, std::int64_t, const TMessage& m) {
            Answers[guid] = *static_cast<const TStringBytes*>(m.LParam);
        };
    }
    const TPKUNotice* HookedDevice(int console, int hook) const {
        for (const auto& n : Hooked) {
            if (n.PKU.Addr == console && n.AddrHook == hook) {
                return &n;
            }
        }
        return nullptr;
    }
    const TStructEventFromPKU* Event(int console, int code) const {
        for (const auto& e : Events) {
            if (e.AdrPku == console && e.DataBody.Ev == code) {
                return &e;
            }
        }
        return nullptr;
    }
};

class ConsoleModeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(UseTemporaryRegistry()); }

    ConsoleModeTest() : sim(TwoConsoles()), session(&form) {
        form.SetReceiver([this](TRSSFORM*, const TRSNotice& n) { session.EventRSS(n); });
        rec.Attach(session);
    }
    ~ConsoleModeTest() override {
        session.Stop();
        sim.Stop();
    }

    void Start(std::initializer_list<int> consoles, int timeoutConstant = 60) {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        TLineTransportSettings transport;
        transport.DevicePath = sim.SlavePath();
        session.SetTransportSettings(transport);
        TRSSessionSettings s = session.GetSettings();
        // Counted from the end of our packet on the wire to the first byte of the reply.
        s.TimeoutConstant = timeoutConstant;
        s.CmdTimeoutConstant = 200;
        s.SecIsSilence = 0;
        session.SetSettings(s);
        session.SetSearchLostDevices(false);
        session.SetLoopInterface(2);
        session.SetComPort(Port);
        for (int c : consoles) {
            session.Console().Contact(c);
        }
        session.SetWork(true);
        ASSERT_TRUE(session.GetWork());
    }

    bool Identified() {
        return rec.HookedDevice(3, 1) && rec.HookedDevice(3, 12) && rec.HookedDevice(7, 2);
    }

    TVeltaSim sim;
    TRSSFORM form;
    TRSSession session;
    TRecorder rec;
};

} // namespace

TEST_F(ConsoleModeTest, ConsolesFoundIdentifiedWithTheirDevicesAndKeyed) {
    Start({3, 7});
    ASSERT_TRUE(PumpUntil([&] { return Identified(); }));
    ASSERT_EQ(rec.Found.size(), 2u);
    std::map<int, TTpPKU> found;
    for (const auto& n : rec.Found) {
        found[n.PKU.Addr] = n.PKU;
        EXPECT_EQ(n.AddrHook, -1);
    }
    EXPECT_EQ(found[3].PKUtype, 50);
    EXPECT_EQ(found[3].Version, 210);
    EXPECT_EQ(found[7].PKUtype, 51);
    EXPECT_EQ(found[7].Version, 121);
    const TPKUNotice* d12 = rec.HookedDevice(3, 12);
    EXPECT_EQ(d12->DevType, 14);
    EXPECT_EQ(d12->DevVersion, 203u);
    EXPECT_EQ(rec.HookedDevice(7, 2)->DevType, 1);
    EXPECT_EQ(rec.HookedDevice(3, 7), nullptr);
    // The key offered with command 1 is in use at both ends.
    ASSERT_TRUE(PumpUntil([&] { return session.Console().GetPKU(3).Shifr != 0; }));
    EXPECT_EQ(sim.Consoles().Key(3), session.Console().GetPKU(3).Shifr);
    const TTpPKU pku = session.Console().GetPKU(3);
    EXPECT_TRUE(pku.hooking[1].Identified());
    EXPECT_EQ(pku.hooking[1].Present, 1);
}

// At 9600 baud the list of hooked devices (43 bytes) and an event with a long body take
// far longer on the wire than the poll time-out of 30 ms: the time-out only waits for the
// reply to begin, the rest follows byte after byte.
TEST_F(ConsoleModeTest, LongPacketsAt9600BaudArriveWithinTheDefaultTimeout) {
    ASSERT_EQ(sim.Scenario().FLine.FBaud, 9600);
    ASSERT_TRUE(sim.Scenario().FLine.FWireTime);
    Start({3}, 30);
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 1) && rec.HookedDevice(3, 12); }));
    std::vector<std::uint8_t> data(40);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i + 1);
    }
    sim.Consoles().InjectEvent(3, 2, 1, 90, data);
    ASSERT_TRUE(PumpUntil([&] { return rec.Event(3, 90) != nullptr; }));
    const auto* e = rec.Event(3, 90);
    ASSERT_EQ(e->DataBody.Data.Size(), data.size());
    EXPECT_EQ(e->DataBody.Data[1], 1);
    EXPECT_EQ(e->DataBody.Data[40], 40);
    // Found once, never lost on the way.
    EXPECT_EQ(rec.Found.size(), 1u);
    EXPECT_TRUE(rec.Lost.empty());
}

// A long batch of device commands at 9600 baud takes seconds to send; the console hands
// the answers over only when it is polled afterwards, and every command gets its answer.
TEST_F(ConsoleModeTest, LongBatchOfCommandsAt9600BaudIsAnsweredWhole) {
    Start({3}, 30);
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 1) != nullptr; }));
    const TCommPackSender to3{3, PK_TRANSLATED};
    std::vector<std::int32_t> numbers;
    for (int i = 0; i < 120; ++i) {
        numbers.push_back(session.CommandRSS(0, TranslatedCommandMessage, TStringBytes{1, 13, 0, 0},
                                             0, &to3, -1, 0, 0, 1, nullptr));
    }
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.size() == numbers.size(); }, 60s));
    int empty = 0;
    for (std::int32_t n : numbers) {
        empty += rec.Answers[n].Size() <= 9;
    }
    EXPECT_EQ(empty, 0);
}

// A console busy on its own line confirms one command after the poll time-out: its late
// confirmation comes while the next command awaits its own, and every confirmation after it
// comes one packet later than the command it belongs to. Each is passed over for the one
// awaited: the console is not taken for silent, not lost, and no command goes unanswered.
TEST_F(ConsoleModeTest, LateConfirmationDoesNotShiftTheRepliesThatFollow) {
    Start({3}, 100);
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 1) != nullptr; }));
    sim.Consoles().ConfirmNextCommandLate(3, 150ms);
    const TCommPackSender to3{3, PK_TRANSLATED};
    std::vector<std::int32_t> numbers;
    for (int i = 0; i < 20; ++i) {
        numbers.push_back(session.CommandRSS(0, TranslatedCommandMessage, TStringBytes{1, 13, 0, 0},
                                             0, &to3, -1, 0, 0, 1, nullptr));
    }
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.size() == numbers.size(); }, 60s));
    int empty = 0;
    for (std::int32_t n : numbers) {
        empty += rec.Answers[n].Size() <= 9;
    }
    EXPECT_EQ(empty, 0);
    EXPECT_TRUE(rec.Lost.empty());
    EXPECT_EQ(rec.Found.size(), 1u);
}

TEST_F(ConsoleModeTest, TranslatedCommandIsAnsweredAndMatched) {
    Start({3, 7});
    ASSERT_TRUE(PumpUntil([&] { return Identified(); }));
    // Type query (13) to device 1 under console 3, and to device 2 under console 7.
    const TCommPackSender to3{3, PK_TRANSLATED};
    const TCommPackSender to7{7, PK_TRANSLATED};
    const std::int32_t n1 = session.CommandRSS(
        0, TranslatedCommandMessage, TStringBytes{1, 13, 0, 0}, 0, &to3, -1, 0, 0, 1, nullptr);
    const std::int32_t n2 = session.CommandRSS(
        0, TranslatedCommandMessage, TStringBytes{2, 13, 0, 0}, 0, &to7, -1, 0, 0, 1, nullptr);
    ASSERT_GE(n1, 0);
    ASSERT_GE(n2, 0);
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.count(n1) && rec.Answers.count(n2); }));
    const TStringBytes& a = rec.Answers[n1];
    ASSERT_GT(a.Size(), 9u);
    EXPECT_EQ(a[1], 3);  // console address of the marker
    EXPECT_EQ(a[6], 10); // data type of a translated answer
    EXPECT_EQ(a[8], 1);  // device address under the console
    EXPECT_EQ(a[9], 0);  // the device's answer code to the type query
    EXPECT_EQ(a[10], 4); // its type
    EXPECT_EQ(a.Size(), 5u + a[5]);
    EXPECT_EQ(rec.Answers[n2][8], 2);
    EXPECT_EQ(rec.Answers[n2][10], 1);
}

TEST_F(ConsoleModeTest, CommandsForOldConsolesAreEnlarged) {
    Start({7});
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(7, 2) != nullptr; }));
    const TCommPackSender to7{7, PK_TRANSLATED};
    const std::int32_t n = session.CommandRSS(0, TranslatedCommandMessage, TStringBytes{2, 45, 1},
                                              0, &to7, -1, 0, 0, 1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.count(n) > 0; }));
    EXPECT_EQ(sim.Consoles().LastTranslated(7),
              (std::vector<std::uint8_t>{2, 45, 1, 0, 0, 0, 0, 0, 0, 0}));
    // The console took the command whole: the device answered (not just the address).
    EXPECT_GT(rec.Answers[n].Size(), 8u);
}

TEST_F(ConsoleModeTest, EventsOfTheThreeDataTypesWithTheirTimes) {
    Start({3});
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 12) != nullptr; }));
    const TDateTime before = Now();
    // New event with a valid stamp from a minute ago, old event with an invalid date
    // (reception time), initiative event (reception time).
    const TDateTimeParts minuteAgo = DecodeDateTime(before - OneMinute);
    const std::vector<std::uint8_t> stamp{static_cast<std::uint8_t>(minuteAgo.Hour),
                                          static_cast<std::uint8_t>(minuteAgo.Minute),
                                          static_cast<std::uint8_t>(minuteAgo.Second),
                                          static_cast<std::uint8_t>(minuteAgo.Day),
                                          static_cast<std::uint8_t>(minuteAgo.Month),
                                          static_cast<std::uint8_t>(minuteAgo.Year - 2000)};
    sim.Consoles().InjectEvent(3, 2, 1, 33, {1}, stamp);
    sim.Consoles().InjectEvent(3, 4, 1, 34, {1}, std::vector<std::uint8_t>{10, 0, 0, 29, 2, 23});
    sim.Consoles().InjectEvent(3, 6, 12, 14, {2, 0, 0, 0, 0});
    ASSERT_TRUE(
        PumpUntil([&] { return rec.Event(3, 33) && rec.Event(3, 34) && rec.Event(3, 14); }));
    const TDateTime after = Now();
    const auto* e33 = rec.Event(3, 33);
    EXPECT_EQ(e33->tpData, 2);
    EXPECT_EQ(e33->DataBody.Addr, 1);
    EXPECT_NEAR(e33->DataBody.DateTime,
                EncodeDateTime(minuteAgo.Year, minuteAgo.Month, minuteAgo.Day, minuteAgo.Hour,
                               minuteAgo.Minute, minuteAgo.Second, 999),
                1e-8);
    const auto* e34 = rec.Event(3, 34);
    EXPECT_EQ(e34->tpData, 4);
    EXPECT_GE(e34->DataBody.DateTime, before - 1e-8);
    EXPECT_LE(e34->DataBody.DateTime, after + 1e-8);
    const auto* e14 = rec.Event(3, 14);
    EXPECT_EQ(e14->tpData, 6);
    EXPECT_EQ(e14->DataBody.Addr, 12);
    EXPECT_GE(e14->DataBody.DateTime, before - 1e-8);
    EXPECT_LE(e14->DataBody.DateTime, after + 1e-8);
}

TEST_F(ConsoleModeTest, WithoutEventReadingTheConsoleKeepsItsEventsButAnswers) {
    session.setNoAcknowledge(true);
    Start({3});
    sim.Consoles().InjectEvent(3, 2, 1, 41, {1});
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 12) != nullptr; }));
    const TCommPackSender to3{3, PK_TRANSLATED};
    const std::int32_t n = session.CommandRSS(
        0, TranslatedCommandMessage, TStringBytes{1, 13, 0, 0}, 0, &to3, -1, 0, 0, 1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.count(n) > 0; }));
    EXPECT_GT(rec.Answers[n].Size(), 9u);
    EXPECT_EQ(rec.Event(3, 41), nullptr);
    EXPECT_GE(sim.Consoles().PendingPackets(3), 1u);
    // Event reading switched on: the kept event comes.
    session.setNoAcknowledge(false);
    ASSERT_TRUE(PumpUntil([&] { return rec.Event(3, 41) != nullptr; }));
}

TEST_F(ConsoleModeTest, RepeatIsAcknowledgedButDeliveredOnce) {
    Start({3});
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 12) != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] {
        return session.Console().GetPKU(3).Shifr != 0 && sim.Consoles().PendingPackets(3) == 0;
    }));
    const auto acksBefore = sim.Consoles().Counters().FAcks;
    sim.Consoles().MissNextAck(3);
    sim.Consoles().InjectEvent(3, 2, 1, 40, {1});
    ASSERT_TRUE(PumpUntil([&] {
        return sim.Consoles().PendingPackets(3) == 0 && sim.Consoles().Counters().FRepeats > 0;
    }));
    ASSERT_TRUE(PumpUntil([&] { return rec.Event(3, 40) != nullptr; }));
    int delivered = 0;
    for (const auto& e : rec.Events) {
        delivered += e.DataBody.Ev == 40;
    }
    EXPECT_EQ(delivered, 1);
    EXPECT_GE(sim.Consoles().Counters().FAcks - acksBefore, 2u);
}

TEST_F(ConsoleModeTest, LostConsoleIsReportedWithItsDevicesAndThePseudoEvent) {
    Start({3});
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 1) && rec.HookedDevice(3, 12); }));
    sim.Consoles().SilenceFor(3, 3600);
    ASSERT_TRUE(PumpUntil([&] { return rec.Lost.size() >= 3; }));
    std::vector<int> hooks;
    for (const auto& n : rec.Lost) {
        EXPECT_EQ(n.PKU.Addr, 3);
        hooks.push_back(n.AddrHook);
    }
    EXPECT_EQ(hooks, (std::vector<int>{-1, 1, 12}));
    auto pseudoEvents = [&] {
        return std::count_if(rec.Events.begin(), rec.Events.end(),
                             [](const TStructEventFromPKU& e) { return e.DataBody.Ev == 250; });
    };
    ASSERT_TRUE(PumpUntil([&] { return pseudoEvents() >= 2; }));
    int pseudo = 0;
    for (const auto& e : rec.Events) {
        if (e.DataBody.Ev == 250) {
            ++pseudo;
            EXPECT_TRUE(e.DataBody.Addr == 1 || e.DataBody.Addr == 12);
        }
    }
    EXPECT_EQ(pseudo, 2);
    EXPECT_EQ(session.Console().GetPKU(3).Status, 0);
}

TEST_F(ConsoleModeTest, LinkFaultsDoNotLoseOrDoubleEvents) {
    Start({3});
    ASSERT_TRUE(PumpUntil([&] { return rec.HookedDevice(3, 12) != nullptr; }));
    TSimConsoleFaults faults;
    faults.FDrop = 0.05;
    faults.FCorrupt = 0.05;
    faults.FFraming = 0.05;
    faults.FRepeat = 0.2;
    sim.Consoles().SetFaults(3, faults);
    for (std::uint8_t code = 60; code < 70; ++code) {
        sim.Consoles().InjectEvent(3, 2, 1, code, {1});
    }
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (std::uint8_t code = 60; code < 70; ++code) {
                if (!rec.Event(3, code)) {
                    return false;
                }
            }
            return true;
        },
        30s));
    std::map<int, int> seen;
    for (const auto& e : rec.Events) {
        ++seen[e.DataBody.Ev];
    }
    for (std::uint8_t code = 60; code < 70; ++code) {
        EXPECT_EQ(seen[code], 1) << int(code);
    }
    EXPECT_GT(sim.Consoles().Counters().FRepeats, 0u);
}
