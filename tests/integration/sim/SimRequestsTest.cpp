// Every kind of request the line engine sends, over a real pseudo-terminal.

#include "SimTestClient.h"
#include "SimTestScenario.h"
#include "VeltaSim.h"

#include <ctime>
#include <gtest/gtest.h>

using Bytes = std::vector<std::uint8_t>;

namespace {

class SimPtyTest : public ::testing::Test {
protected:
    void SetUp() override { StartWith(SimTestScenario()); }

    void StartWith(const TSimScenario& scenario) {
        client.reset();
        sim = std::make_unique<TVeltaSim>(scenario);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        client = TSimTestClient::Pty(sim->SlavePath());
    }

    TSimExchange Send(std::uint8_t address, const Bytes& commandPart) {
        return client->Exchange(LineFrames::BuildRequest(address, TStringBytes(commandPart)));
    }

    std::unique_ptr<TVeltaSim> sim;
    std::unique_ptr<TSimTestClient> client;
};

TEST_F(SimPtyTest, TypeQueryReportsTypeAndVersion) {
    struct {
        std::uint8_t address;
        int type, version;
        std::size_t frameSize;
    } cases[] = {
        {1, 0, 205, 10}, // with sub-version: seven bytes of code and data
        {6, 6, 103, 6},  // an old device with a one-byte version
        {8, 3, 110, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.address));
        auto ex = client->Exchange(LineFrames::TypeQueryRequest(c.address));
        ASSERT_TRUE(ex.Ok()) << ex.FCheck.Result;
        EXPECT_EQ(ex.FWire.size(), c.frameSize);
        auto ident = LineFrames::ParseTypeAnswer(ex.FCheck.Answer);
        ASSERT_TRUE(ident.Valid);
        EXPECT_EQ(ident.Type, c.type);
        EXPECT_EQ(ident.Version, c.version);
    }
    EXPECT_EQ(Send(1, {13, 0, 0}).Payload(), (Bytes{0, 0, 205, 0, 0, 0, 3}));
}

TEST_F(SimPtyTest, DeviceInItsLoaderRefusesTheTypeQueryAndAnswersTheLoaderQuery) {
    auto type = client->Exchange(LineFrames::TypeQueryRequest(7));
    ASSERT_TRUE(type.Ok());
    EXPECT_EQ(LineFrames::AnswerCode(type.FCheck.Answer), 10);

    auto loader = client->Exchange(LineFrames::LoaderQueryRequest(7));
    ASSERT_TRUE(loader.Ok());
    auto ident = LineFrames::ParseLoaderAnswer(loader.FCheck.Answer);
    ASSERT_TRUE(ident.Valid);
    EXPECT_EQ(ident.Type, 11);
    EXPECT_EQ(ident.Version, 101);
    EXPECT_TRUE(ident.InLoader);

    // The poll still answers, so that a search finds the device.
    auto poll = client->Exchange(LineFrames::PollRequest(7));
    ASSERT_TRUE(poll.Ok());
    EXPECT_EQ(LineFrames::AnswerCode(poll.FCheck.Answer), 2);
}

TEST_F(SimPtyTest, EventIsOfferedUntilItsReceipt) {
    auto none = client->Exchange(LineFrames::PollRequest(1));
    ASSERT_TRUE(none.Ok());
    EXPECT_EQ(LineFrames::AnswerCode(none.FCheck.Answer), 2);

    TSimEvent first;
    first.FAnswerCode = 4;
    first.FCode = 5;
    first.FZone = 3;
    TSimEvent second;
    second.FAnswerCode = 14;
    second.FCode = 18;
    second.FZone = 1;
    second.FData = {7, 8};
    ASSERT_TRUE(sim->Line().InjectEvent(1, first));
    ASSERT_TRUE(sim->Line().InjectEvent(1, second));

    // Without a receipt the same event comes again.
    for (int i = 0; i < 2; ++i) {
        auto ev = client->Exchange(LineFrames::PollRequest(1));
        ASSERT_TRUE(ev.Ok());
        EXPECT_EQ(ev.Payload(), (Bytes{4, 5, 3}));
        EXPECT_TRUE(LineFrames::AfterAnswer(ev.FCheck.Answer, false, false, 2, 4).SendReceipt);
    }
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::ReceiptRequest(1)));
    auto next = client->Exchange(LineFrames::PollRequest(1));
    EXPECT_EQ(next.Payload(), (Bytes{14, 18, 1, 7, 8}));
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::ReceiptRequest(1)));
    EXPECT_EQ(LineFrames::AnswerCode(client->Exchange(LineFrames::PollRequest(1)).FCheck.Answer),
              2);

    auto c = sim->Counters();
    EXPECT_EQ(c.FEventsOffered, 2u);
    EXPECT_EQ(c.FEventsConfirmed, 2u);
    EXPECT_EQ(c.Receipts(), 2u);
    EXPECT_EQ(sim->Line().PendingEvents(1), 0u);
}

TEST_F(SimPtyTest, StampedEventsCarrySixTimeBytesBeforeTheChecksum) {
    TSimEvent given;
    given.FAnswerCode = 12;
    given.FCode = 5;
    given.FZone = 2;
    given.FStamp = Bytes{10, 20, 30, 29, 2, 23}; // 29 February of a non-leap year, as given
    sim->Line().InjectEvent(1, given);
    auto ev = client->Exchange(LineFrames::PollRequest(1));
    ASSERT_TRUE(ev.Ok());
    EXPECT_EQ(ev.Payload(), (Bytes{12, 5, 2, 10, 20, 30, 29, 2, 23}));
    client->ExpectNoAnswer(LineFrames::ReceiptRequest(1));

    // A stamp taken from the device clock, a day ahead: the date bytes say tomorrow.
    TSimEvent ahead;
    ahead.FAnswerCode = 12;
    ahead.FCode = 6;
    ahead.FStamped = true;
    ahead.FStampOffsetSec = 86400;
    sim->Line().InjectEvent(1, ahead);
    auto stamped = client->Exchange(LineFrames::PollRequest(1));
    ASSERT_TRUE(stamped.Ok());
    Bytes p = stamped.Payload();
    ASSERT_EQ(p.size(), 9u);
    std::time_t tomorrow = std::time(nullptr) + 86400;
    std::tm t{};
    localtime_r(&tomorrow, &t);
    EXPECT_EQ(p[6], t.tm_mday);
    EXPECT_EQ(p[7], t.tm_mon + 1);
    EXPECT_EQ(p[8], t.tm_year + 1900 - 2000);
}

TEST_F(SimPtyTest, DeviceWithoutClockAsksForTheTimeUntilItIsSet) {
    auto ev = client->Exchange(LineFrames::PollRequest(8));
    ASSERT_TRUE(ev.Ok());
    ASSERT_GE(ev.Payload().size(), 2u);
    EXPECT_EQ(ev.Payload()[0], 4);
    EXPECT_EQ(ev.Payload()[1], 203);
    EXPECT_TRUE(LineFrames::AfterAnswer(ev.FCheck.Answer, false, false, 2, 4).QueueSetTime);
    EXPECT_FALSE(sim->Line().ClockSet(8));
    client->ExpectNoAnswer(LineFrames::ReceiptRequest(8));

    // An hour ahead of this machine's clock.
    std::time_t later = std::time(nullptr) + 3600;
    std::tm t{};
    localtime_r(&later, &t);
    LineFrames::TLineTime time;
    time.Hour = static_cast<std::uint8_t>(t.tm_hour);
    time.Minute = static_cast<std::uint8_t>(t.tm_min);
    time.Second = static_cast<std::uint8_t>(t.tm_sec);
    time.Day = static_cast<std::uint8_t>(t.tm_mday);
    time.Month = static_cast<std::uint8_t>(t.tm_mon + 1);
    time.Year = t.tm_year + 1900;
    auto set = client->Exchange(LineFrames::SetTimeRequest(8, time));
    ASSERT_TRUE(set.Ok());
    EXPECT_EQ(LineFrames::AnswerCode(set.FCheck.Answer), 42);
    EXPECT_TRUE(sim->Line().ClockSet(8));
    auto deviceTime = sim->Line().DeviceTime(8);
    ASSERT_TRUE(deviceTime);
    double ahead =
        std::chrono::duration<double>(*deviceTime - std::chrono::system_clock::now()).count();
    EXPECT_NEAR(ahead, 3600, 30);
    EXPECT_EQ(LineFrames::AnswerCode(client->Exchange(LineFrames::PollRequest(8)).FCheck.Answer),
              2);
}

TEST_F(SimPtyTest, SessionKeyThenScrambledTraffic) {
    const std::uint8_t key = 0x5C;
    auto confirm = client->Exchange(LineFrames::SetKeyRequest(1, key));
    ASSERT_TRUE(confirm.Ok());
    EXPECT_TRUE(LineFrames::IsKeyConfirmed(confirm.FCheck.Answer, key));
    EXPECT_EQ(sim->Line().SessionKey(1), key);

    client->FKeys.Set(1, key);
    client->FCodeSession = true;
    for (int i = 0; i < 5; ++i) { // a new random key byte each time
        auto ex = client->Exchange(LineFrames::TypeQueryRequest(1));
        ASSERT_TRUE(ex.Ok()) << ex.FCheck.Result;
        EXPECT_NE(ex.FWire[0] & 0x80, 0) << "the answer of a scrambled request is scrambled";
        EXPECT_EQ(ex.Payload(), (Bytes{0, 0, 205, 0, 0, 0, 3}));
    }
    EXPECT_EQ(sim->Counters().FScrambled, 5u);
}

TEST_F(SimPtyTest, DeviceThatComesBackHasForgottenItsKey) {
    ASSERT_TRUE(client->Exchange(LineFrames::SetKeyRequest(1, 77)).Ok());
    client->FKeys.Set(1, 77);
    client->FCodeSession = true;
    ASSERT_TRUE(client->Exchange(LineFrames::PollRequest(1)).Ok());

    ASSERT_TRUE(sim->Line().SetDevicePresent(1, false));
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::PollRequest(1)));
    ASSERT_TRUE(sim->Line().SetDevicePresent(1, true));
    EXPECT_EQ(sim->Line().SessionKey(1), 0);
    // Scrambled requests are lost on it until a new key is agreed.
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::PollRequest(1)));
    EXPECT_TRUE(sim->WaitFor([](const TSimCounters& c) { return c.FUndecodable == 1; }, 5000ms));
    client->FKeys.Clear(1);
    ASSERT_TRUE(client->Exchange(LineFrames::SetKeyRequest(1, 78)).Ok());
    client->FKeys.Set(1, 78);
    EXPECT_TRUE(client->Exchange(LineFrames::PollRequest(1)).Ok());
}

TEST_F(SimPtyTest, ElementCommandsAnswerTheElementValues) {
    struct {
        Bytes request;
        Bytes payload;
    } cases[] = {
        {{25, 1, 0}, {0x1A, 1, 0x10, 0x02}},
        {{27, 1, 0}, {0x1C, 1, 42}},
        {{57, 1, 2}, {0x3A, 2, 0x10, 0x02}},
        {{57, 1, 4}, {0x3A, 4, 0x00, 0x02}},             // ADC 512
        {{57, 1, 6}, {0x3A, 6, 0x70, 0x11, 0x01, 0x00}}, // 70000 ohm
        {{57, 1, 7}, {0x3A, 7, 1}},
        {{57, 1, 10}, {0x3A, 10, 'H', 'a', 'l', 'l'}},
        {{57, 3, 1}, {0x3A, 1, 81}},         // loop type of a dynamic loop
        {{57, 4, 1}, {0x3A, 0, 1}},          // no type configured
        {{57, 3, 4}, {0x3A, 4, 0x10, 0x27}}, // own value: 10000
        {{57, 1, 9}, {0x0A, 2, 0}},          // type the element does not have
        {{71, 1, 0}, {0x48, 1, 6}},
        {{71, 3, 0}, {0x0A, 2, 0}},
        {{87, 0x01, 0, 0, 3}, {0x58, 0x01, 3, 1, 1, 81}},
        {{87, 0x12, 0, 0, 3}, {0x58, 0x12, 3, 1, 1, 150}},
        {{87, 3, 0, 0, 3}, {0x58, 3, 3, 3, 2, 128, 12}}, // 12.50
        {{87, 4, 0, 0, 3}, {0x58, 4, 3, 2, 1, 0xFF}},    // -1
        {{87, 5, 0, 0, 3}, {0x58, 5, 3, 5, 2, 'a', 'b'}},
        {{87, 7, 0, 0, 3}, {0x58, 7, 3, 253}},
        {{87, 2, 0, 0, 1}, {0x58, 2, 1, 9, 2, 0x10, 0x02}}, // loop states as a byte string
        {{87, 17, 0, 0, 1}, {0x58, 17, 1, 9, 1, 25}},
        {{87, 20, 0, 0, 1}, {0x58, 20, 1, 254}}, // not supported
        {{25, 2, 0}, {0x0A, 1, 0}},              // no contact
        {{87, 3, 0, 0, 2}, {0x0A, 1, 0}},
        {{25, 99, 0}, {0x0A, 2, 0}}, // no such element
        {{99, 0, 0}, {0x0A, 2, 0}},  // no such command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.request));
        auto ex = Send(1, c.request);
        ASSERT_TRUE(ex.Ok()) << ex.FCheck.Result;
        EXPECT_EQ(ex.Payload(), c.payload);
    }
}

TEST_F(SimPtyTest, StaticInformationAnswers) {
    EXPECT_EQ(Send(1, {0x53, 0, 0}).Payload(), (Bytes{0x54, 0, 12}));
    EXPECT_EQ(Send(1, {0x3F, 0x29, 0}).Payload(), (Bytes{0x3E, 0x29, 0x36, 0x01, 0x2C, 0x01}));
    EXPECT_EQ(Send(1, {0x0D, 0, 0}).Payload(), (Bytes{0, 0, 205, 0, 0, 0, 3}));
    // A device without the information refuses.
    EXPECT_EQ(Send(6, {0x3F, 0x29, 0}).Payload(), (Bytes{0x0A, 2, 0}));
}

TEST_F(SimPtyTest, EventRelayAndBroadcasts) {
    TStringBytes relay{9, 15, 0, 49, 1, 5, 3, 2, 0, 0, 0, 0, 10, 11, 12};
    auto ex = client->Exchange(relay);
    ASSERT_TRUE(ex.Ok());
    EXPECT_EQ(LineFrames::AnswerCode(ex.FCheck.Answer), 50);
    EXPECT_EQ(sim->Line().RelaysReceived(9), 1u);

    // A broadcast is never answered, but its clock setting reaches the devices.
    LineFrames::TLineTime time;
    time.Hour = 1;
    time.Day = 2;
    time.Month = 3;
    time.Year = 2030;
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::SetTimeRequest(0, time)));
    ASSERT_TRUE(sim->WaitFor([](const TSimCounters& c) { return c.FBroadcasts == 1; }, 5000ms));
    EXPECT_TRUE(sim->Line().ClockSet(8));
}

TEST_F(SimPtyTest, RequestsToNoDeviceAreCountedNotAnswered) {
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::PollRequest(50)));
    // The next request gets its own answer, nothing stale in front of it.
    auto ex = client->Exchange(LineFrames::TypeQueryRequest(6));
    ASSERT_TRUE(ex.Ok());
    EXPECT_EQ(ex.FCheck.Address, 6);
    auto c = sim->Counters();
    EXPECT_EQ(c.FToNoDevice, 1u);
    EXPECT_EQ(c.FByAddress[50], 1u);
    EXPECT_EQ(c.Polls(), 1u);
}

TEST_F(SimPtyTest, SplitFramesAndLineNoiseAreHandled) {
    auto wire =
        LineFrames::SealRequest(LineFrames::TypeQueryRequest(6), TSessionKeys()).Wire.AsBytes();
    // Bytes 1..L first, the checksum in a second write, then the 0xFF tail some masters add.
    client->WriteRaw(Bytes(wire.begin(), wire.end() - 1));
    std::this_thread::sleep_for(10ms);
    Bytes rest{wire.back(), 0xFF};
    client->WriteRaw(rest);
    auto answer = client->ReadAnswer(5000ms);
    LineFrames::TRequestInfo info{6, 13, 0, 6};
    EXPECT_EQ(LineFrames::CheckAnswer(answer, info).Result, LineFrames::AC_OK);

    // Noise in front of a frame, and a frame with a spoiled checksum.
    Bytes noisy{0x00, 0x33};
    noisy.insert(noisy.end(), wire.begin(), wire.end());
    client->WriteRaw(noisy);
    EXPECT_EQ(LineFrames::CheckAnswer(client->ReadAnswer(5000ms), info).Result, LineFrames::AC_OK);
    Bytes spoiled = wire;
    spoiled.back() ^= 1;
    client->WriteRaw(spoiled);
    EXPECT_TRUE(client->ReadAnswer(300ms).empty());
    EXPECT_TRUE(sim->WaitFor([](const TSimCounters& c) { return c.FBadFrames >= 2; }, 5000ms));
    EXPECT_EQ(sim->Counters().FByCommand[13], 2u);
}

TEST_F(SimPtyTest, AnswersArePacedAtTheLineSpeed) {
    TSimScenario slow = SimTestScenario();
    slow.FLine.FWireTime = true;
    slow.FLine.FBaud = 1200;
    slow.FLine.FTurnaroundMs = 20;
    StartWith(slow);
    auto start = std::chrono::steady_clock::now();
    auto ex = client->Exchange(LineFrames::TypeQueryRequest(8));
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(ex.Ok());
    // 6 request bytes and 7 answer bytes at 10 bits per byte, plus the turnaround.
    EXPECT_GE(elapsed, std::chrono::microseconds(13 * 10 * 1000000 / 1200 + 20000));
}

TEST_F(SimPtyTest, ValuesChangedAtRunTimeAreAnswered) {
    ASSERT_TRUE(sim->Line().ModifyDevice(1, [](TSimDevice& d) {
        d.FElements[0].FStates = {0x30};
        d.FVersion = 300;
    }));
    EXPECT_EQ(Send(1, {25, 1, 0}).Payload(), (Bytes{0x1A, 1, 0x30}));
    EXPECT_EQ(
        LineFrames::ParseTypeAnswer(client->Exchange(LineFrames::TypeQueryRequest(1)).FCheck.Answer)
            .Version,
        300);
    TSimDevice fresh;
    fresh.FAddress = 40;
    fresh.FType = 5;
    ASSERT_TRUE(sim->Line().AddDevice(fresh));
    EXPECT_TRUE(client->Exchange(LineFrames::TypeQueryRequest(40)).Ok());
    ASSERT_TRUE(sim->Line().RemoveDevice(40));
    EXPECT_TRUE(client->ExpectNoAnswer(LineFrames::TypeQueryRequest(40)));
}

} // namespace
