// The hub's tree follows its devices by the hub's device id, against velta-sim's hub in this
// process over loopback: a device and a stored one at the same address, a device that moves
// to another address and is lost and back there, a removed device and a removed line.

#include "SimHub.h"
#include "SimHubScenario.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "hub/HubDataSource.h"
#include "hub/HubLine.h"
#include "hub/HubListBounds.h"
#include "support/HubSourceFixture.h"
#include "support/PumpEvents.h"
#include "support/ShippedDescriptions.h"
#include "support/SimScenarios.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The hub's fixture with its devices built before the test goes on.
class HubTreeFixture : protected THubSourceFixture {
protected:
    // Serves the hub and adds its data source (id 1); true once its devices are built.
    // `onBuilt` runs each time the device list is built into the tree.
    bool Start(TSimHub scenario, std::function<void()> onBuilt = {}) {
        return AddHub(std::move(scenario), "admin", std::move(onBuilt)) && WaitForDevices();
    }

    void Command(const std::string& line) {
        std::string error;
        ASSERT_TRUE(sim->Command(line, &error)) << line << ": " << error;
    }

    // The hub's notifications come in order: once the device at `path` shows the state a
    // later command gave it, everything sent before that command was handled.
    bool LostAt(const std::string& path, bool lost) {
        return PumpUntil(
            [&] {
                const TDevice* d = Device(path);
                return d != nullptr && d->isLost() == lost;
            },
            20s);
    }
};

class HubTree : public ::testing::Test, protected HubTreeFixture {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions()); }
    void TearDown() override { Release(); }
};

// A device the hub keeps in its configuration, no longer on the line, and the device now
// found at its address: the node at that address is the active device's, whichever the hub
// lists first.
class HubTreeStoredAndActive : public ::testing::TestWithParam<bool>, protected HubTreeFixture {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions()); }
    void TearDown() override { Release(); }
};

TEST_P(HubTreeStoredAndActive, TheActiveDeviceHoldsTheAddress) {
    const bool storedFirst = GetParam();
    TSimHub scenario = SimHubFromLine(FastSimLine({SimDevice(2, 1, 110), SimDevice(3, 1, 110)}));
    TSimHubDevice stored;
    stored.FDeviceId = 50;
    stored.FActive = false;
    stored.FStoreInDB = true;
    stored.FDevice = SimDevice(2, 1, 110);
    scenario.FDevices.push_back(stored);
    scenario.FStoredFirst = storedFirst;
    ASSERT_TRUE(Start(scenario));
    const TSimHubJson listed = sim->Devices().DeviceList();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed.front()["deviceId"] == 50, storedFirst) << listed.dump();

    TDevice* device = Device("/1/1/2");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->DeviceID(), 2) << "commands to the node reach the active device";
    EXPECT_FALSE(device->isLost());
    EXPECT_EQ(Count("lost", "/1/1/2"), 0u);
    EXPECT_EQ(hub->LineByID(1)->ChildCount(), 2u);

    // News of the stored device leaves the active one's node alone.
    Command("change 50");
    Command("lose 3");
    ASSERT_TRUE(LostAt("/1/1/3", true));
    EXPECT_FALSE(device->isLost());
    EXPECT_EQ(Count("lost", "/1/1/2"), 0u);

    // The active device's own news reaches it.
    Command("lose 2");
    ASSERT_TRUE(LostAt("/1/1/2", true));
    Command("restore 2");
    ASSERT_TRUE(LostAt("/1/1/2", false));
    EXPECT_EQ(Device("/1/1/2"), device);

    // A new reading of the list changes nothing.
    const int built = devicesBuilt;
    hub->HubAdapter().Adapter()->GetDevList();
    ASSERT_TRUE(PumpUntil([&] { return devicesBuilt > built; }, 20s));
    EXPECT_EQ(Device("/1/1/2"), device);
    EXPECT_EQ(device->DeviceID(), 2);
    EXPECT_FALSE(device->isLost());
}

INSTANTIATE_TEST_SUITE_P(ListOrder, HubTreeStoredAndActive, ::testing::Bool(),
                         [](const auto& info) {
                             return info.param ? "StoredListedFirst" : "ActiveListedFirst";
                         });

TEST_F(HubTree, AReaddressedDeviceIsFollowedByItsId) {
    ASSERT_TRUE(Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110), SimDevice(2, 1, 110)}))));
    TDevice* old = Device("/1/1/2");
    ASSERT_NE(old, nullptr);

    // Moved: the old place shows it lost, the new one shows it present.
    Command("readdress 2 9");
    ASSERT_TRUE(LostAt("/1/1/9", false));
    TDevice* moved = Device("/1/1/9");
    EXPECT_EQ(moved->DeviceID(), 2);
    EXPECT_TRUE(old->isLost());
    EXPECT_EQ(Count("lost", "/1/1/2"), 1u);
    EXPECT_EQ(Count("found", "/1/1/9"), 1u);
    EXPECT_FALSE(Device("/1/1/1")->isLost());

    // Lost and back at its new address: the same node, no other.
    Command("lose 2");
    ASSERT_TRUE(LostAt("/1/1/9", true));
    EXPECT_EQ(Count("lost", "/1/1/2"), 1u) << "the old place was told once";
    Command("restore 2");
    ASSERT_TRUE(LostAt("/1/1/9", false));
    EXPECT_EQ(Device("/1/1/9"), moved);
    EXPECT_TRUE(old->isLost());
    EXPECT_EQ(hub->LineByID(1)->ChildCount(), 3u);

    // Its events reach the node where it is.
    Command("event 2 1");
    ASSERT_TRUE(PumpUntil([&] { return Count("record", "/1/1/9") == 1; }, 20s));
    EXPECT_EQ(Count("record", "/1/1/2"), 0u);

    // Back at its first address: its first node again.
    Command("readdress 2 2");
    ASSERT_TRUE(LostAt("/1/1/2", false));
    EXPECT_EQ(Device("/1/1/2"), old);
    EXPECT_TRUE(moved->isLost());
    EXPECT_EQ(hub->LineByID(1)->ChildCount(), 3u);

    // Connected anew, the node it left stays lost.
    Command("drop");
    ASSERT_TRUE(PumpUntil([&] { return hub->getConnectState() == CS_DISCONNECT; }, 20s));
    const int built = devicesBuilt;
    ASSERT_TRUE(hub->Connect());
    ASSERT_TRUE(PumpUntil([&] { return devicesBuilt > built; }, 30s));
    EXPECT_FALSE(old->isLost());
    EXPECT_TRUE(moved->isLost());
    EXPECT_EQ(hub->LineByID(1)->ChildCount(), 3u);
}

TEST_F(HubTree, ARemovedDeviceIsShownLost) {
    ASSERT_TRUE(Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110), SimDevice(2, 1, 110)}))));
    TDevice* removed = Device("/1/1/2");
    ASSERT_NE(removed, nullptr);
    const std::string name = removed->name();

    Command("remove 2");
    ASSERT_TRUE(LostAt("/1/1/2", true));
    EXPECT_EQ(Count("lost", "/1/1/2"), 1u);
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                            [&](const THubNotice& n) {
                                return n.Kind == "text" && n.Path == "/1/1/2" &&
                                       n.Text == "потерян контакт с устройством (" + name + ")";
                            }),
              1);

    // The list read again: the removed device stays lost.
    const int built = devicesBuilt;
    hub->HubAdapter().Adapter()->GetDevList();
    ASSERT_TRUE(PumpUntil([&] { return devicesBuilt > built; }, 20s));
    EXPECT_TRUE(removed->isLost());
    EXPECT_EQ(Count("found", "/1/1/2"), 1u) << "only when the tree was first built";
}

TEST_F(HubTree, ARemovedLineGoesWithItsDevices) {
    ASSERT_TRUE(
        Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110), SimDevice(2, 1, 110)}), 2)));
    ASSERT_NE(hub->LineByID(2), nullptr);
    // A window may hold a device of the line (its elements selected) when the hub removes it.
    const TDevice* held = Device("/1/2/1");
    ASSERT_NE(held, nullptr);

    Command("line-remove 2");
    ASSERT_TRUE(PumpUntil([&] { return hub->LineByID(2) == nullptr; }, 20s));
    EXPECT_EQ(Count("unline", "/1/2"), 1u);
    EXPECT_EQ(hub->ChildCount(), 1u);
    EXPECT_TRUE(held->isLost()) << "kept for whoever holds it, shown lost";
    // News of a device of the removed line finds no node; the rest goes on.
    Command("lose 1001");
    Command("event 1002 1");
    Command("lose 1");
    ASSERT_TRUE(LostAt("/1/1/1", true));
    EXPECT_EQ(Count("lost", "/1/2/1"), 0u);
    EXPECT_EQ(Count("record", "/1/2/2"), 0u);

    // The lists read again: the line stays gone.
    const int built = devicesBuilt;
    hub->HubAdapter().Adapter()->GetBusList();
    hub->HubAdapter().Adapter()->GetDevList();
    ASSERT_TRUE(PumpUntil([&] { return devicesBuilt > built; }, 20s));
    EXPECT_EQ(hub->LineByID(2), nullptr);
    EXPECT_EQ(Count("line", "/1/2"), 1u) << "only when the tree was first built";
}

// A hub that brings many devices at once: the tree is built without waiting for their
// versions, which are asked a few hundred commands at a time, every one of them in the end.
TEST_F(HubTree, ManyNewDevicesHaveTheirVersionsAskedAFewHundredCommandsAtATime) {
    std::vector<TSimDevice> devices;
    for (int address = 1; address <= 75; ++address) {
        devices.push_back(SimDevice(address, 1, 110));
        devices.back().FMonitorVersion = 7;
    }
    std::size_t underWayWhenBuilt = 0;
    std::size_t waitingWhenBuilt = 0;
    ASSERT_TRUE(Start(SimHubFromLine(FastSimLine(devices), 2), [&] {
        underWayWhenBuilt = hub->PendingAnswers();
        waitingWhenBuilt = hub->StaticInfoWaiting();
    }));
    EXPECT_EQ(Count("found", "/1/2/75"), 1u);
    // Three commands per device: one device more would pass the limit.
    EXPECT_LE(underWayWhenBuilt, THubStaticInfoQueue::Limit + 2);
    EXPECT_GT(waitingWhenBuilt, 0u);

    ASSERT_TRUE(PumpUntil(
        [&] { return hub->StaticInfoWaiting() == 0 && hub->PendingAnswers() == 0; }, 60s));
    EXPECT_EQ(sim->Counters().FRawCommands, 150u * 3);
    for (const char* path : {"/1/1/1", "/1/1/75", "/1/2/1", "/1/2/75"}) {
        SCOPED_TRACE(path);
        ASSERT_NE(Device(path), nullptr);
        EXPECT_EQ(Device(path)->StaticInfo().MonitorVersion(), 7);
    }
}

// Disconnecting while versions are still being asked: the commands under way fail, and no
// further device is asked on a connection that is gone.
TEST_F(HubTree, ADisconnectAsksNoMoreVersions) {
    std::vector<TSimDevice> devices;
    for (int address = 1; address <= 75; ++address) {
        devices.push_back(SimDevice(address, 1, 110));
    }
    ASSERT_TRUE(Start(SimHubFromLine(FastSimLine(devices), 2)));
    const std::size_t underWay = hub->PendingAnswers();
    ASSERT_GT(hub->StaticInfoWaiting(), 0u);
    errors.clear();
    hub->Disconnect();
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(hub->PendingAnswers(), 0u);
    const auto failed = std::count_if(errors.begin(), errors.end(),
                                      [](const auto& e) { return e.first == jqtrawCmd; });
    EXPECT_EQ(static_cast<std::size_t>(failed), underWay)
        << "only the commands under way fail; none is written into the closed connection";
}

} // namespace

// A hub that lists more lines than the protocol addresses: what is skipped is told in the
// events, once however often the lists are read again.
TEST_F(HubTree, SkippedListEntriesAreToldOnceInTheEvents) {
    ASSERT_TRUE(Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110)}), HubMaxLines + 2)));
    const auto told = [this] {
        std::vector<std::string> texts;
        for (const THubNotice& n : notices) {
            if (n.Kind == "text" && n.Path == "/1" && n.Text.find("skipped") != std::string::npos) {
                texts.push_back(n.Text);
            }
        }
        return texts;
    };
    EXPECT_EQ(told(), (std::vector<std::string>{hub->name() + ": " + HubSkippedLinesText(2),
                                                hub->name() + ": " + HubSkippedDevicesText(2)}));
    EXPECT_EQ(hub->ChildCount(), HubMaxLines);
    hub->HubAdapter().Adapter()->GetBusList();
    hub->HubAdapter().Adapter()->GetDevList();
    ASSERT_TRUE(PumpUntil([this] { return devicesBuilt >= 2; }, 30s));
    EXPECT_EQ(told().size(), 2u);
}
