// A line session whose port is a line of the core server (velta-sim's core mode): devices
// found in the retranslator form, scrambled requests reaching the devices in clear, a
// packet the core leaves unanswered counted as a missed answer (not as a broken port), and
// the session closed and opened again.

#include "SimCore.h"
#include "line/RSSForm.h"
#include "line/RebuildRss.h"
#include "line/xmlrpc/XRVelta.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace std::chrono_literals;

class SessionOverCore : public ::testing::Test {
protected:
    void SetUp() override {
        UseTemporaryRegistry();
        core = std::make_unique<TSimCore>(
            FastSimLine({SimDevice(2, 1, 110), SimDevice(7, 0, 120)}, "core session test"));
        std::string error;
        ASSERT_TRUE(core->Start("127.0.0.1", 0, &error)) << error;
        session = std::make_unique<TRebuildRss>(&form);
        form.SetReceiver([this](TRSSFORM*, const TRSNotice& n) { session->EventRSS(n); });
        TLineTransportSettings transport;
        transport.WorkType = ObmenXMLRPC;
        transport.Remote.CoreHost = "127.0.0.1";
        transport.Remote.CorePort = core->Port();
        transport.MakeRemote = MakeXRVelta;
        session->SetTransportSettings(transport);
        TRSSessionSettings s = session->GetSettings();
        s.StartTimeOut = 1;
        s.PauseFromSession = 0;
        session->SetSettings(s);
        session->setComport(1);
        session->FOnNewDevice = [this](TRebuildRss&, std::uint8_t a) { found.insert(a); };
        session->FOnLostDevice = [this](TRebuildRss&, std::uint8_t a) { lost.insert(a); };
    }
    void TearDown() override {
        session.reset();
        core.reset();
    }
    void SearchAll() {
        session->SetFastSearch(true);
        session->setWork(true);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return found == std::set<int>{2, 7};
            },
            120s))
            << "found " << found.size();
    }

    TRSSFORM form;
    std::unique_ptr<TSimCore> core;
    std::unique_ptr<TRebuildRss> session;
    std::set<int> found, lost;
};

TEST_F(SessionOverCore, DevicesAreFoundAndKeyedThroughTheCore) {
    SearchAll();
    EXPECT_EQ(session->GetDeviceType(7), 0);
    EXPECT_EQ(session->GetDeviceVersions(7) & 0xFFFF, 120u);
    // The devices took session keys; polls to them go scrambled from the session, in clear
    // to the core, and the answers are still accepted.
    ASSERT_TRUE(PumpUntil([&] { return session->GetKey(2) != 0 && session->GetKey(7) != 0; }, 60s));
    const auto before = session->GetCounters();
    const auto packets = core->Counters().Packets;
    ASSERT_TRUE(PumpUntil([&] { return core->Counters().Packets > packets + 50; }, 60s));
    const auto after = session->GetCounters();
    EXPECT_GT(after.StatSes - before.StatSes, 20u);
    EXPECT_EQ(after.StatBadSes, before.StatBadSes);
    EXPECT_TRUE(lost.empty());
    // The devices heard every request in clear.
    const TSimCounters line = core->Line().Counters();
    EXPECT_EQ(line.FScrambled, 0u);
    EXPECT_EQ(line.FUndecodable, 0u);
}

TEST_F(SessionOverCore, AnUnansweredPacketIsAMissNotABrokenPort) {
    SearchAll();
    const auto before = session->GetCounters();
    const auto subscribed = core->Counters().Subscribed;
    core->SetFaults({.NoAnswer = 1});
    ASSERT_TRUE(
        PumpUntil([&] { return session->GetCounters().StatBadSes >= before.StatBadSes + 2; }, 60s));
    core->SetFaults({});
    const auto after = session->GetCounters();
    EXPECT_EQ(after.StatReInit, before.StatReInit);
    // The session goes on over the same subscription.
    EXPECT_EQ(core->Counters().Subscribed, subscribed);
    const auto good = after.StatSes;
    ASSERT_TRUE(PumpUntil([&] { return session->GetCounters().StatSes > good + 20; }, 60s));
}

TEST_F(SessionOverCore, ClosedAndOpenedAgain) {
    SearchAll();
    EXPECT_EQ(core->Subscribers(), 1u);
    session->setWork(false);
    EXPECT_TRUE(PumpUntil([&] { return core->Subscribers() == 0; }, 20s));
    const auto packets = core->Counters().Packets;
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(core->Counters().Packets, packets); // nothing goes out while closed
    found.clear();
    session->Init();
    SearchAll();
    EXPECT_EQ(core->Subscribers(), 1u);
    EXPECT_EQ(core->Counters().Subscribed, 2u);
}

} // namespace
