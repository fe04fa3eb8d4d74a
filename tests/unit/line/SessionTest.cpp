/*
 * Runs the line session against TFakeLineSession, a simulated line whose devices answer, raise
 * events, fall silent or break the port on demand, and checks what reaches the session's
 * callbacks. The fixture routes every notice the form receives to session.EventRSS, and Recorder
 * stores each callback's arguments. PumpUntil is called to wait until a condition holds, and the
 * first test checks that the callbacks ran on the test's own thread. Tests read Written, the
 * frames sent on the line, under session.M or through WithDevices. A last test calls EventRSS
 * directly on a plain TRSSession with one notice of each kind.
 */
#include "FakeLine.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <variant>

namespace {

// Collects callbacks in arrival order: Found, Lost, False and Progress hold addresses, and Events
// holds the delivered event frames.
struct Recorder {
    std::vector<int> Found, Lost, False, Progress;
    std::vector<TStringBytes> Events;
    std::map<int, TStringBytes> Answers; // command number -> answer frame
    std::vector<std::uint32_t> AnswerMsgs;
    std::thread::id CallbackThread;

    void Attach(TRSSession& s) {
        s.fNewDevice = [this](TRSSession&, std::uint8_t a) {
            Found.push_back(a);
            Note();
        };
        s.fLostDevice = [this](TRSSession&, std::uint8_t a) {
            Lost.push_back(a);
            Note();
        };
        s.fFalseDevice = [this](TRSSession&, std::uint8_t a) {
            False.push_back(a);
            Note();
        };
        // Progress does not call Note, so search progress alone never changes CallbackThread.
        s.FOnFastSearch = [this](TRSSession&, std::uint8_t a) { Progress.push_back(a); };
        s.fNewEventProc = [this](TRSSession&, const TStringBytes& f) {
            Events.push_back(f);
            Note();
        };
        // Answers are keyed by guid, the command's number; LParam points at the answer frame,
        // which is copied so it can be checked after the callback returns.
        s.FRSAnswerAsyncCommand = [this](TRSSession&, std::uintptr_t, std::int32_t,
                                         std::int32_t guid, std::int64_t, const TMessage& m) {
            Answers[guid] = *static_cast<const TStringBytes*>(m.LParam);
            AnswerMsgs.push_back(m.Msg);
            Note();
        };
    }
    // Keeps the thread of the latest callback, which is compared with the test's thread to show
    // where delivery happens.
    void Note() { CallbackThread = std::this_thread::get_id(); }
    bool Has(const std::vector<int>& v, int a) const {
        return std::find(v.begin(), v.end(), a) != v.end();
    }
};

class SessionTest : public ::testing::Test {
protected:
    // session takes form's address, and form is declared first, so it is built first; the receiver
    // passes each notice straight to EventRSS, which calls the matching Recorder callback.
    SessionTest() : session(&form) {
        form.SetReceiver([this](TRSSFORM*, const TRSNotice& n) { session.EventRSS(n); });
        rec.Attach(session);
    }
    void Quiet() { // no background probes
        session.SetSearchLostDevices(false);
    }
    // Makes addr a device known on both sides: the simulator answers as that type, and the
    // session's table has weight 4, that type and no lost flag, so polling starts without a
    // search.
    void AddKnown(int addr, std::uint16_t type) {
        session.WithDevices([&](auto& d) { d[addr].Type = type; });
        session.setDevices(addr, 4);
        session.SetDeviceType(addr, type);
        session.setPostLostDevice(addr, false);
    }

    TRSSFORM form;
    TFakeLineSession session;
    Recorder rec;
};

TEST_F(SessionTest, FastSearchFindsDevicesIncludingOneInItsLoader) {
    session.WithDevices([](auto& d) {
        d[3].Type = 14;
        d[3].Version = 0x0102;
        d[10].Type = 5;
        d[10].Version = 103;
        d[10].InLoader = true;
        d[127].Type = 4;
    });
    session.SetFastSearch(true);
    session.SetWork(true);
    // Waits for the three finds and for the search flag to drop, so the progress list is complete.
    ASSERT_TRUE(PumpUntil([&] { return rec.Found.size() >= 3 && !session.GetFastSearch(); }));
    EXPECT_EQ(std::set<int>(rec.Found.begin(), rec.Found.end()), (std::set<int>{3, 10, 127}));
    // 127 first, then from 1 upward (the start message names 127 as well).
    ASSERT_GE(rec.Progress.size(), 3u);
    EXPECT_EQ(rec.Progress[0], 127);
    const auto next =
        std::find_if(rec.Progress.begin(), rec.Progress.end(), [](int a) { return a != 127; });
    ASSERT_NE(next, rec.Progress.end());
    EXPECT_EQ(*next, 1);
    EXPECT_EQ(next[1], 2);
    // The weight 4 is IdentificationWeight(14), as the device table test expects it.
    EXPECT_EQ(session.getDevices(3), 4); // type 14 by identification
    EXPECT_EQ(session.GetDeviceType(3), 14);
    EXPECT_EQ(session.GetDeviceVersions(3), 0x0102u);
    // Device 10 answers from its loader, yet its type and version are still recorded.
    EXPECT_TRUE(session.GetDeviceInLoader(10));
    EXPECT_EQ(session.GetDeviceType(10), 5);
    EXPECT_EQ(session.GetDeviceVersions(10), 103u);
    // A found device is no longer marked lost.
    EXPECT_FALSE(session.getPostLostDevice(127));
    EXPECT_EQ(rec.CallbackThread, std::this_thread::get_id());
}

TEST_F(SessionTest, ForegroundCheckGivesItsOwnWeight) {
    Quiet();
    session.WithDevices([](auto& d) { d[5].Type = 14; });
    session.SetWork(true);
    // TestAddress returns whether the address answered; for type 14 it sets weight 8, which is
    // what TestAddressWeight gives that type, not the identification weight 4.
    EXPECT_TRUE(session.TestAddress(5, false));
    EXPECT_EQ(session.getDevices(5), 8);
    EXPECT_FALSE(session.TestAddress(6, false));
    // A failed check of an empty address leaves the worker running.
    EXPECT_TRUE(session.GetWork());
}

TEST_F(SessionTest, QueuedCommandsAreAnsweredAndNumbered) {
    Quiet();
    AddKnown(3, 1);
    session.SetWork(true);
    const TStringBytes cmd{3, 6, 0, 27, 1, 0};
    // The seventh argument is the command's number: 0 lets the session number it (so n2 = n1 + 1),
    // while 77 is kept as given.
    const int n1 = session.CommandRSS(0, 1027, cmd, 0, nullptr, -1, 0, 0, 1, nullptr);
    const int n2 = session.CommandRSS(0, 1027, cmd, 0, nullptr, -1, 0, 0, 1, nullptr);
    const int n3 = session.CommandRSS(0, 1027, cmd, 0, nullptr, -1, 77, 0, 1, nullptr);
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_EQ(n3, 77);
    // Each answer is matched by number, not by the order it arrives in.
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.size() == 3; }));
    for (int n : {n1, n2, n3}) {
        const TStringBytes& a = rec.Answers[n];
        ASSERT_EQ(a.Size(), 6u) << n;
        EXPECT_EQ(a[3], 28); // answer code
    }
    EXPECT_EQ(rec.AnswerMsgs, (std::vector<std::uint32_t>{1027, 1027, 1027}));
    // With this sender, message 1026 is refused at once with -1 instead of a number.
    TCommPackSender noConsole{0, 9};
    EXPECT_EQ(session.CommandRSS(0, 1026, cmd, 0, &noConsole, -1, 0, 0, 1, nullptr), -1);
}

TEST_F(SessionTest, CommandToALostDeviceIsAnsweredEmptyWithoutLineTraffic) {
    Quiet();
    session.SetWork(true);
    // Address 9 was never added, so the table still reports it lost, since addresses start out
    // lost as in the device table test.
    const int n = session.CommandRSS(0, 1027, TStringBytes{9, 6, 0, 27, 1, 0}, 0, nullptr, -1, 0, 0,
                                     1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.count(n) == 1; }));
    EXPECT_TRUE(rec.Answers[n].IsEmpty());
    std::lock_guard lock(session.M);
    // Frames count bytes from 1: byte 1 is the address and byte 4 the code, so this shows that no
    // code 27 frame to address 9 went out.
    for (const auto& w : session.Written) {
        EXPECT_FALSE(w[1] == 9 && w[4] == 27);
    }
}

TEST_F(SessionTest, SilentDeviceIsLostOnlyAfterTimeAndMissesThenFoundAgain) {
    Quiet();
    // The device is declared lost only after both limits pass: the DeviceTimeout of 1 is checked
    // below as 900 ms or more, and more than ContractsNoAnswer = 5 polls must go unanswered.
    session.ChangeSettings([](TRSSessionSettings& s) {
        s.DeviceTimeout = 1;
        s.ContractsNoAnswer = 5;
    });
    AddKnown(4, 2);
    session.SetWork(true);
    // A few answered polls come first, so the device has answered before it falls silent.
    ASSERT_TRUE(PumpUntil([&] { return session.Device(4).Polls > 3; }));
    auto pollsOf4 = [&] {
        std::lock_guard lock(session.M);
        // Counts polls to 4, meaning frames with address 4 in byte 1 and code 1 in byte 4.
        return std::count_if(session.Written.begin(), session.Written.end(),
                             [](const TStringBytes& w) { return w[1] == 4 && w[4] == 1; });
    };
    const auto silencedAt = std::chrono::steady_clock::now();
    session.WithDevices([](auto& d) { d[4].Silent = true; });
    const auto pollsBefore = pollsOf4();
    ASSERT_TRUE(PumpUntil([&] { return !rec.Lost.empty(); }));
    // The last answer came just before the silence began.
    EXPECT_GE(std::chrono::steady_clock::now() - silencedAt, std::chrono::milliseconds(900));
    EXPECT_GT(pollsOf4() - pollsBefore, 5);
    EXPECT_EQ(rec.Lost, std::vector<int>{4});
    EXPECT_TRUE(session.getPostLostDevice(4));
    // A lost device stays in the schedule at DEV_SILENT, which gives weight 1, so it is still
    // polled and can be found again.
    EXPECT_EQ(session.getDevices(4), DEV_SILENT);

    session.WithDevices([](auto& d) { d[4].Silent = false; });
    ASSERT_TRUE(PumpUntil([&] { return rec.Has(rec.Found, 4); }));
    EXPECT_FALSE(session.getPostLostDevice(4));
    EXPECT_EQ(session.getDevices(4), 4); // weight of type 2 restored
    // Coming back raises a found callback but no second lost one.
    EXPECT_EQ(rec.Lost.size(), 1u);
}

TEST_F(SessionTest, NeverAnsweringDeviceIsNotDeclaredLost) {
    Quiet();
    session.ChangeSettings([](TRSSessionSettings& s) { s.DeviceTimeout = 0; });
    // Weight 4 is set without a simulated device, so address 8 never answers.
    session.setDevices(8, 4); // known by the table but never answered
    session.setPostLostDevice(8, false);
    session.SetWork(true);
    // More than 20 failed sessions with a time-out of 0 still bring no lost callback, because the
    // device never answered before.
    ASSERT_TRUE(PumpUntil([&] { return session.GetCounters().StatBadSes > 20; }));
    EXPECT_TRUE(rec.Lost.empty());
}

TEST_F(SessionTest, EventIsConfirmedAndDeliveredOnce) {
    Quiet();
    AddKnown(6, 1);
    // One event is queued; the layout of the delivered frame is checked below.
    session.WithDevices([](auto& d) { d[6].Events.push_back(TStringBytes{4, 7, 1, 0}); });
    session.SetWork(true);
    ASSERT_TRUE(PumpUntil([&] { return !rec.Events.empty(); }));
    // Polling goes on well past the event, so a repeated delivery would show up.
    ASSERT_TRUE(PumpUntil([&] { return session.Device(6).Polls > 5; }));
    ASSERT_EQ(rec.Events.size(), 1u);
    // By 1-based bytes, the delivered frame has address 6 at byte 1, and the device's event bytes
    // 4 and 7 at bytes 3 and 4.
    EXPECT_EQ(rec.Events[0][1], 6);
    EXPECT_EQ(rec.Events[0][3], 4);
    EXPECT_EQ(rec.Events[0][4], 7);
    // The device got exactly one receipt for the one event.
    EXPECT_EQ(session.Device(6).Receipts, 1);
}

// The devices get their pauses between frames whatever the worker does in between: the
// confirmation time before a receipt, the start time-out after an answer, a receipt or a
// broadcast, and the session's pause before every request that awaits an answer.
TEST_F(SessionTest, LineStaysQuietForThePausesBetweenFrames) {
    Quiet();
    // The pauses have distinct values so a gap shows which pause it met: 30 ms start time-out, 20
    // ms session pause and 10 ms before a receipt.
    TRSSessionSettings s = session.GetSettings();
    s.StartTimeOut = 30;
    s.PauseFromSession = 20;
    s.tmCONFIRMATION = 10;
    session.SetSettings(s);
    AddKnown(6, 1);
    session.WithDevices([](auto& d) {
        d[6].Events.push_back(TStringBytes{4, 7, 1, 0});
        d[6].Events.push_back(TStringBytes{4, 8, 1, 0});
    });
    session.SetWork(true);
    ASSERT_TRUE(PumpUntil([&] { return rec.Events.size() == 2; }));
    // Address 0 in byte 1 makes this the one broadcast.
    session.CommandRSS(0, 1027, TStringBytes{0, 6, 0, 27, 1, 0}, 0, nullptr, -1, 0, 0, 1, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !rec.Answers.empty(); }));
    const int polls = session.Device(6).Polls;
    ASSERT_TRUE(PumpUntil([&] { return session.Device(6).Polls >= polls + 3; }));
    // Stops the worker so that Written and WrittenAt no longer grow while they are copied.
    session.SetWork(false);

    std::vector<TStringBytes> frames;
    std::vector<std::chrono::steady_clock::time_point> at;
    // Both lists are copied in one call, so their lengths match.
    session.WithDevices([&](auto&) {
        frames = session.Written;
        at = session.WrittenAt;
    });
    ASSERT_EQ(frames.size(), at.size());
    int receipts = 0, broadcasts = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(at[i] - at[i - 1]);
        const bool receipt = frames[i][4] == 3;
        const bool broadcast = frames[i][1] == 0;
        const bool afterReceipt = frames[i - 1][4] == 3;
        // After a receipt the pause also counts the receipt's length byte.
        const int quiet = s.StartTimeOut + (afterReceipt ? frames[i - 1][2] : 0);
        // For example, a poll after a receipt whose byte 2 is 4 must wait 30 + 4 + 20 = 54 ms, a
        // receipt needs 10 ms, and a broadcast needs 30 ms plus any receipt length.
        const int least =
            receipt ? s.tmCONFIRMATION : (broadcast ? quiet : quiet + s.PauseFromSession);
        EXPECT_GE(gap.count(), least) << "frame " << i << " command " << int(frames[i][4]);
        receipts += receipt;
        broadcasts += broadcast;
    }
    // Two events give two receipts (code 3), and the one command sent to address 0 gives the one
    // broadcast.
    EXPECT_EQ(receipts, 2);
    EXPECT_EQ(broadcasts, 1);
}

TEST_F(SessionTest, WithoutAcknowledgeEventsAreNeitherConfirmedNorDelivered) {
    Quiet();
    AddKnown(6, 1);
    // With acknowledgement off, the device's event is neither receipted nor delivered, even over
    // many polls.
    session.setNoAcknowledge(true);
    session.WithDevices([](auto& d) { d[6].Events.push_back(TStringBytes{4, 7, 1, 0}); });
    session.SetWork(true);
    ASSERT_TRUE(PumpUntil([&] { return session.Device(6).Polls > 5; }));
    EXPECT_TRUE(rec.Events.empty());
    EXPECT_EQ(session.Device(6).Receipts, 0);
}

TEST_F(SessionTest, TimeRequestEventQueuesASetTime) {
    Quiet();
    AddKnown(6, 1);
    // An event with bytes 12 and 203 makes the worker send command 41 to device 6.
    session.WithDevices([](auto& d) { d[6].Events.push_back(TStringBytes{12, 203, 0, 0}); });
    session.SetWork(true);
    ASSERT_TRUE(PumpUntil([&] { return session.Device(6).Commands[41] >= 1; }));
}

TEST_F(SessionTest, FalseDeviceIsReportedOnce) {
    Quiet();
    AddKnown(7, 1);
    // Error reply to a poll: the only unexpected code the answer check lets through.
    session.WithDevices([](auto& d) { d[7].PollAnswerCode = 10; });
    session.SetWork(true);
    ASSERT_TRUE(PumpUntil([&] { return !rec.False.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return session.Device(7).Polls > 5; }));
    // Repeated error replies report the device false once and never as found, and they leave its
    // weight at DEV_SILENT.
    EXPECT_EQ(rec.False, std::vector<int>{7});
    EXPECT_TRUE(rec.Found.empty());
    EXPECT_EQ(session.getDevices(7), DEV_SILENT);
}

TEST_F(SessionTest, CommandsQueuedWhileStoppedAreAnsweredAfterRestart) {
    Quiet();
    AddKnown(3, 1);
    session.SetWork(true);
    // The worker is stopped at once, so all five commands wait in the queue.
    session.SetWork(false);
    std::vector<int> numbers;
    for (int i = 0; i < 5; ++i) {
        numbers.push_back(session.CommandRSS(0, 1027, TStringBytes{3, 6, 0, 27, 1, 0}, 0, nullptr,
                                             -1, 0, 0, 1, nullptr));
    }
    session.SetWork(true);
    ASSERT_TRUE(PumpUntil([&] { return rec.Answers.size() == numbers.size(); }));
    for (int n : numbers) {
        // Each queued command gets a real answer from device 3, not the empty one given for lost
        // devices.
        EXPECT_FALSE(rec.Answers[n].IsEmpty());
    }
}

TEST_F(SessionTest, DeadPortReportsKnownDevicesLostAndFindsThemAgain) {
    Quiet();
    AddKnown(3, 1);
    session.SetWork(true);
    ASSERT_TRUE(PumpUntil([&] { return session.Device(3).Polls > 2; }));
    {
        std::lock_guard lock(session.M);
        // With the port broken, OpenCount shows at least 20 open attempts before device 3 is
        // declared lost.
        session.PortBroken = true;
    }
    ASSERT_TRUE(PumpUntil([&] { return rec.Has(rec.Lost, 3); }));
    {
        std::lock_guard lock(session.M);
        EXPECT_GE(session.OpenCount, 20);
        session.PortBroken = false;
    }
    // Once the port works again, the known device is found again.
    ASSERT_TRUE(PumpUntil([&] { return rec.Has(rec.Found, 3); }));
}

// Nothing here calls PumpUntil, so no notice is taken off the form; Quiet is not called either, so
// the lost-device search stays on.
TEST_F(SessionTest, StopWhileTheMainThreadDoesNotListenDoesNotHang) {
    AddKnown(6, 1);
    session.WithDevices([](auto& d) {
        for (int i = 0; i < 50; ++i) {
            d[6].Events.push_back(TStringBytes{4, 7, 1, 0});
        }
    });
    session.SetWork(true);
    // The worker blocks in its first notification; stopping must still return.
    while (session.Device(6).Receipts == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    session.Stop();
    EXPECT_FALSE(session.GetWork());
}

// Each kind of notice reaches its own callback with its fields, and no other callback (frames
// count their bytes from 1).
TEST(SessionNotices, EachNoticeReachesItsOwnCallback) {
    TRSSession session;
    std::vector<std::string> calls;
    auto note = [&](std::string text) { calls.push_back(std::move(text)); };
    auto pku = [](const TPKUNotice& n) {
        return std::to_string(n.PKU.Addr) + "." + std::to_string(n.AddrHook) + " t" +
               std::to_string(n.DevType) + " v" + std::to_string(n.DevVersion);
    };
    session.fNewDevice = [&](TRSSession&, std::uint8_t a) { note("found " + std::to_string(a)); };
    session.fLostDevice = [&](TRSSession&, std::uint8_t a) { note("lost " + std::to_string(a)); };
    session.fFalseDevice = [&](TRSSession&, std::uint8_t a) { note("false " + std::to_string(a)); };
    session.fNewEventProc = [&](TRSSession&, const TStringBytes& f) {
        note("event " + std::to_string(f[2]) + " size " + std::to_string(f.Size()));
    };
    session.FRSDeviceBadLoopProc = [&](TRSSession&, const TBadLoopNotice& n) {
        note("bad loop " + std::to_string(n.Address) + " mode " + std::to_string(n.LoopInterface));
    };
    session.FChannelEv = [&](TRSSession&, int port, int code) {
        note("channel " + std::to_string(port) + " " + std::to_string(code));
    };
    session.FReaderEvent = [&](TRSSession&, const TReaderEventNotice& n) {
        note("reader " + std::to_string(n.Index) + " size " + std::to_string(n.Frame.Size()));
    };
    session.FOnFastSearch = [&](TRSSession&, std::uint8_t a) {
        note("search " + std::to_string(a));
    };
    session.FRSAnswerAsyncCommand = [&](TRSSession&, std::uintptr_t handle, std::int32_t fast,
                                        std::int32_t guid, std::int64_t full, const TMessage& m) {
        const auto& answer = *static_cast<const TStringBytes*>(m.LParam);
        note("answer " + std::to_string(guid) + " msg " + std::to_string(m.Msg) + " wparam " +
             std::to_string(m.WParam) + " handle " + std::to_string(handle) + " fast " +
             std::to_string(fast) + " full " + std::to_string(full) + " size " +
             std::to_string(answer.Size()));
    };
    session.FProgressSearchDevice = [&](TRSSession&, const TSearchProgress& p) {
        note("progress " + std::to_string(p.AddressDev) + " at " + std::to_string(p.Position));
    };
    session.FRSNewEventPKU = [&](TRSSession&, const TStructEventFromPKU& ev) {
        note("console event " + std::to_string(ev.AdrPku) + "." + std::to_string(ev.DataBody.Addr) +
             " ev " + std::to_string(ev.DataBody.Ev));
    };
    session.FRSNewPKU = [&](TRSSession&, const TPKUNotice& n) { note("console found " + pku(n)); };
    session.FRSLostPKU = [&](TRSSession&, const TPKUNotice& n) { note("console lost " + pku(n)); };
    session.FInitializationDeviceConnectToPKU = [&](TRSSession&, const TPKUNotice& n) {
        note("hooked " + pku(n));
    };

    // FullAddress 0x10203 shows as 66051 in the expected text, because the callback writes numbers
    // in decimal.
    TCommandAnswerNotice answer;
    answer.Entry.GUID = 77;
    answer.Entry.mMessage.Msg = 1026;
    answer.Entry.mMessage.WParam = 77;
    answer.Entry.Handle = 9;
    answer.Entry.Fast = 1;
    answer.Entry.FullAddress = 0x10203;
    answer.Answer = TStringBytes{6, 3, 2, 0, 1, 2};
    TConsoleEventNotice consoleEvent;
    consoleEvent.Event.AdrPku = 4;
    consoleEvent.Event.DataBody.Addr = 12;
    consoleEvent.Event.DataBody.Ev = 251;
    TPKUNotice console;
    console.PKU.Addr = 4;
    // The device notice copies the console notice and adds hook 12, type 5 and version 0x0103,
    // which prints as 259; the console notice alone shows its default hook -1.
    TPKUNotice device = console;
    device.AddrHook = 12;
    device.DevType = 5;
    device.DevVersion = 0x0103;

    // There are fifteen rows for fourteen kinds: the event kind has a second row, a 5-byte frame
    // that no callback gets, next to the 7-byte one.
    const std::vector<std::pair<TRSNotice, std::vector<std::string>>> cases = {
        {TDeviceFoundNotice{5}, {"found 5"}},
        {TDeviceLostNotice{6}, {"lost 6"}},
        {TFalseDeviceNotice{7}, {"false 7"}},
        {TEventNotice{TStringBytes{7, 8, 0, 4, 33, 0, 0}}, {"event 8 size 7"}},
        {TEventNotice{TStringBytes{5, 8, 0, 4, 33}}, {}}, // too short to be an event
        {TBadLoopNotice{.Address = 9, .LoopInterface = 2}, {"bad loop 9 mode 2"}},
        {TChannelNotice{.Port = 3, .Code = CH_RESERVE_DEAD}, {"channel 3 421"}},
        {TReaderEventNotice{.Frame = TStringBytes{1, 2, 3}, .Index = 4}, {"reader 4 size 3"}},
        {TFastSearchNotice{126}, {"search 126"}},
        {answer, {"answer 77 msg 1026 wparam 77 handle 9 fast 1 full 66051 size 6"}},
        {TSearchProgress{.AddressDev = 17, .Position = 40}, {"progress 17 at 40"}},
        {consoleEvent, {"console event 4.12 ev 251"}},
        {TConsoleFoundNotice{console}, {"console found 4.-1 t0 v0"}},
        {TConsoleLostNotice{device}, {"console lost 4.12 t5 v259"}},
        {TDeviceHookedNotice{device}, {"hooked 4.12 t5 v259"}},
    };
    // A new kind of notice needs its row here.
    static_assert(std::variant_size_v<TRSNotice> == 14);
    for (const auto& [notice, expected] : cases) {
        calls.clear();
        session.EventRSS(notice);
        // Each row is checked alone: calls is cleared first, so an extra or a missing callback
        // fails the comparison.
        EXPECT_EQ(calls, expected) << "notice kind " << notice.index();
    }

    // Events are not delivered while acknowledgement is off.
    session.setNoAcknowledge(true);
    calls.clear();
    // The same 7-byte event that was delivered above now gives no call.
    session.EventRSS(TEventNotice{TStringBytes{7, 8, 0, 4, 33, 0, 0}});
    EXPECT_TRUE(calls.empty());
}

} // namespace
