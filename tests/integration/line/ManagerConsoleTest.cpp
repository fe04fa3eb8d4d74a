// The multi-port manager with a port in console mode: consoles and their devices reach
// the manager's callbacks with Sender 2 and the console's record.
#include "VeltaSim.h"
#include "line/MRSS.h"
#include "line/rssess.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Console 9 with one hooked device, 4.
TSimScenario OneConsoleWithOneDevice() {
    TSimScenario sc;
    sc.FConsoles = {SimConsole(9, 50, 210, {SimDevice(4, 4, 112)})};
    return sc;
}

// Port 1 in console mode on the simulator's pseudo-terminal.
TLineSettings PortOneAt(const std::string& slavePath) {
    TLineSettings settings;
    settings.Transport.DevicePath = slavePath;
    settings.LoopInterface = loopPKU;
    settings.TimeoutConstant = 40;
    return settings;
}

TEST(ManagerConsole, FastSearchFindsConsolesAndReportsTheirDevices) {
    TVeltaSim sim(OneConsoleWithOneDevice());
    ASSERT_TRUE(sim.Start());

    TMRSS mrss;
    struct TNews {
        int Port, Addr, Type, Sender, Console;
    };
    std::vector<TNews> found, lost;
    std::vector<std::pair<int, int>> hooked; // console, hook
    std::vector<int> events;
    mrss.OnMNewDevice = [&](IRebuildRSS*, std::uint8_t port, std::uint8_t addr, std::int32_t type,
                            std::int32_t, std::uint8_t sender, const void* pku, TDateTime) {
        const auto* p = static_cast<const TTpPKU*>(pku);
        found.push_back({port, addr, type, sender, p ? p->Addr : -1});
    };
    mrss.OnMLostDevice = [&](IRebuildRSS*, std::uint8_t port, std::uint8_t addr,
                             std::uint8_t sender, const void* pku, TDateTime) {
        const auto* p = static_cast<const TTpPKU*>(pku);
        lost.push_back({port, addr, 0, sender, p ? p->Addr : -1});
    };
    mrss.OnMNewInitializationDeviceConnectToPKU = [&](IRebuildRSS*, const TTpPKU& pku,
                                                      std::int32_t hook) {
        hooked.emplace_back(pku.Addr, hook);
    };
    mrss.OnMNewEvent = [&](IRebuildRSS*, std::uint8_t, TDateTime, const TStringBytes&,
                           std::uint8_t sender, const void* data) {
        EXPECT_EQ(sender, SenderConsole);
        events.push_back(static_cast<const TStructEventFromPKU*>(data)->DataBody.Ev);
    };
    TComPortProperty* p = mrss.AddPort(1);
    ASSERT_NE(p, nullptr);
    p->ApplySettings(PortOneAt(sim.SlavePath()));
    ASSERT_EQ(p->Port()->getLoopInterface(), 2);
    p->SetActive(false);
    p->SetFastSearch(true);
    p->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] {
        return std::find(hooked.begin(), hooked.end(), std::make_pair(9, 4)) != hooked.end();
    }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Port, 1);
    EXPECT_EQ(found[0].Addr, 0);
    EXPECT_EQ(found[0].Type, -1);
    EXPECT_EQ(found[0].Sender, SenderConsole);
    EXPECT_EQ(found[0].Console, 9);

    sim.Consoles().InjectEvent(9, 2, 4, 77, {1});
    ASSERT_TRUE(
        PumpUntil([&] { return std::find(events.begin(), events.end(), 77) != events.end(); }));

    sim.Consoles().SilenceFor(9, 3600);
    ASSERT_TRUE(PumpUntil([&] { return lost.size() >= 2; }));
    EXPECT_EQ(lost[0].Addr, 0);
    EXPECT_EQ(lost[0].Console, 9);
    EXPECT_EQ(lost[1].Addr, 4);
    EXPECT_EQ(lost[1].Sender, SenderConsole);
    mrss.DeletePort(1);
}

// One console (9) with one hooked device (4) behind port 1 of a manager in console mode.
class ManagerConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FSim = std::make_unique<TVeltaSim>(OneConsoleWithOneDevice());
        ASSERT_TRUE(FSim->Start());
        FMrss = std::make_unique<TMRSS>();
        FMrss->OnMNewDevice = [this](IRebuildRSS*, std::uint8_t, std::uint8_t addr, std::int32_t,
                                     std::int32_t, std::uint8_t sender, const void*, TDateTime) {
            if (sender == SenderConsole && addr == 0) {
                ++FConsolesFound;
            }
        };
        FPort = FMrss->AddPort(1);
        ASSERT_NE(FPort, nullptr);
        FPort->ApplySettings(PortOneAt(FSim->SlavePath()));
        ASSERT_EQ(FPort->Port()->getLoopInterface(), 2);
        FPort->SetActive(false);
    }
    void TearDown() override {
        if (FPort != nullptr) {
            FMrss->DeletePort(1);
        }
        FMrss.reset();
    }
    TSimConsoleCounters Counters() { return FSim->Consoles().Counters(); }
    TRSSession& Session() { return *dynamic_cast<TRSSession*>(FPort->Port()); }

    std::unique_ptr<TVeltaSim> FSim;
    std::unique_ptr<TMRSS> FMrss;
    TComPortProperty* FPort = nullptr;
    int FConsolesFound = 0;
};

TEST_F(ManagerConsoleFixture, FoundConsoleGetsTheClockAgainAndTheTimerRefreshesIt) {
    FPort->SetFastSearch(true);
    FPort->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return FConsolesFound == 1; }));
    // The engine sets the clock on contact; the manager sets it once more on the news.
    ASSERT_TRUE(PumpUntil([&] { return Counters().FClockSets >= 2; }));
    ASSERT_TRUE(PumpUntil([&] { return FSim->Consoles().Key(9).value_or(0) != 0; }));
    const auto clocks = Counters().FClockSets;
    const auto keys = Counters().FKeySets;
    EXPECT_EQ(keys, 1u); // the console already holds a key: not offered again

    FPort->SetMinTimeRecodeSession(1);
    FMrss->OnTimer(30000); // half the refresh time: nothing yet
    FMrss->OnTimer(30000);
    ASSERT_TRUE(PumpUntil([&] { return Counters().FClockSets > clocks; }));
    // A keyed console keeps its key; only one refresh was due.
    EXPECT_EQ(Counters().FKeySets, keys);
    EXPECT_EQ(Counters().FClockSets, clocks + 1);
}

TEST_F(ManagerConsoleFixture, SwitchingScramblingOnKeysAConsoleFoundWithoutIt) {
    FPort->SetCodeSession(false);
    FPort->SetFastSearch(true);
    FPort->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return FConsolesFound == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Counters().FClockSets >= 2; }));
    EXPECT_EQ(Counters().FKeySets, 0u);
    EXPECT_EQ(FSim->Consoles().Key(9).value_or(0), 0);

    FPort->SetCodeSession(true);
    // The console adopts the key once its answer is acknowledged, the engine right after.
    ASSERT_TRUE(PumpUntil([&] {
        const std::uint8_t key = FSim->Consoles().Key(9).value_or(0);
        return key != 0 && Session().Console().GetPKU(9).Shifr == key;
    }));
    EXPECT_EQ(Counters().FKeySets, 1u);
}

TEST_F(ManagerConsoleFixture, FastSearchReportsItsProgressOverTheConsoleAddresses) {
    std::vector<int> progress;
    FMrss->SetOnFastSearchEvent([&](IRebuildRSS*, std::uint8_t addr) { progress.push_back(addr); });
    FPort->SetFastSearch(true);
    FPort->SetActive(true);
    // The start notice (127 while nothing was probed yet), the sweep's last address (free
    // here) and the closing message once fast search is off.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return !FPort->Port()->GetFastSearch() &&
                   std::count(progress.begin(), progress.end(), 127) >= 3;
        },
        60s));
    ASSERT_TRUE(PumpUntil([&] { return FConsolesFound == 1; }));
    // After the start notice every console address once in order, then the closing message
    // with the last one again.
    const auto first = std::find(progress.begin(), progress.end(), 1);
    ASSERT_NE(first, progress.end());
    EXPECT_LE(first - progress.begin(), 1);
    ASSERT_GE(progress.end() - first, 2);
    const std::vector<int> sweep(first, progress.end() - 1);
    EXPECT_EQ(sweep.size(), 127u);
    EXPECT_TRUE(std::is_sorted(sweep.begin(), sweep.end()));
    EXPECT_EQ(sweep.back(), 127);
    EXPECT_EQ(progress.back(), 127);
}

TEST_F(ManagerConsoleFixture, SwitchingModesClearsTheConsolesAndMarksLineDevicesLost) {
    FPort->SetFastSearch(true);
    FPort->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return Session().Console().GetPKU(9).Addr == 9; }));
    FPort->SetActive(false);
    IRebuildRSS* rs = FPort->Port();

    FPort->SetLoopInterface(loopStandart);
    EXPECT_EQ(rs->getLoopInterface(), 1);
    rs->setDevices(5, 1);
    rs->setPostLostDevice(5, false);
    FPort->SetLoopInterface(loopPKU);
    EXPECT_EQ(rs->getLoopInterface(), 2);
    EXPECT_EQ(Session().Console().GetPKU(9).Addr, 0);
    EXPECT_TRUE(Session().Console().Consoles().empty());
    EXPECT_TRUE(rs->getPostLostDevice(5));

    rs->setPostLostDevice(5, false);
    FPort->SetLoopInterface(loopStandart);
    EXPECT_TRUE(rs->getPostLostDevice(5));
    // The same mode again changes nothing.
    rs->setPostLostDevice(5, false);
    FPort->SetLoopInterface(loopStandart);
    EXPECT_FALSE(rs->getPostLostDevice(5));
}

} // namespace

namespace {

// The consoles' line runs at 19200 and hears nothing at another speed; the port starts in
// direct mode (9600) and is switched to console mode while it runs.
TEST(ManagerConsole, SwitchingAnActivePortToConsoleModeReopensItAtTheConsoleSpeed) {
    TSimScenario scenario = OneConsoleWithOneDevice();
    scenario.FLine.FBaud = 19200;
    scenario.FLine.FStrictBaud = true;
    TVeltaSim sim(scenario);
    ASSERT_TRUE(sim.Start());
    TLineSettings settings = PortOneAt(sim.SlavePath());
    settings.LoopInterface = loopStandart;
    settings.PortBaud = 19200;

    TMRSS mrss;
    int consolesFound = 0;
    mrss.OnMNewDevice = [&](IRebuildRSS*, std::uint8_t, std::uint8_t addr, std::int32_t,
                            std::int32_t, std::uint8_t sender, const void*,
                            TDateTime) { consolesFound += sender == SenderConsole && addr == 0; };
    TComPortProperty* p = mrss.AddPort(1);
    ASSERT_NE(p, nullptr);
    p->ApplySettings(settings);
    ASSERT_EQ(p->Port()->getLoopInterface(), 1);
    p->SetActive(true);
    ASSERT_TRUE(p->Port()->getWork());
    ASSERT_TRUE(PumpUntil([&] { return sim.MasterBaud() == 9600; }));

    p->SetLoopInterface(loopPKU);
    p->SetFastSearch(true);
    ASSERT_TRUE(PumpUntil([&] { return sim.MasterBaud() == 19200; }, 10s))
        << "port still at " << sim.MasterBaud();
    ASSERT_TRUE(PumpUntil([&] { return consolesFound == 1; }, 60s));
    EXPECT_TRUE(p->Port()->getWork());
    mrss.DeletePort(1);
}

} // namespace
