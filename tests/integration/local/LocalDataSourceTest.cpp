// The local data source on the multi-port manager against velta-sim in this process: the
// saved configuration of real serial lines, and a device that is lost and found again.

#include "local/LocalDataSource.h"

#include "SimScenarioJson.h"
#include "VeltaSim.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "line/ComPortProperty.h"
#include "line/ConsoleTable.h"
#include "line/MRSS.h"
#include "local/LineScan.h"
#include "local/LocalRSSessionLine.h"
#include "support/FileContent.h"
#include "support/LocalSourceTest.h"
#include "support/PumpEvents.h"
#include "support/SavedConfigExample.h"
#include "support/SimScenarios.h"
#include "support/TempFolder.h"
#include "support/TempRegistry.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;

class LocalDataSource : public TLocalSourceTest {
protected:
    void TearDown() override {
        TLocalSourceTest::TearDown();
        sims.clear();
    }

    // A simulated line served on a pseudo-terminal that COM `port` points at.
    // The scenario's times count from the line's first frame: they hold however long the
    // program takes to start on a loaded machine.
    void ServeOn(int port, std::vector<TSimDevice> devices) {
        TSimScenario scenario = FastSimLine(std::move(devices), "local data source test");
        scenario.FLine.FClockAtFirstFrame = true;
        Serve(port, scenario);
    }
    void Serve(int port, const TSimScenario& scenario) {
        sims.push_back(std::make_unique<TVeltaSim>(scenario));
        std::string error;
        ASSERT_TRUE(sims.back()->Start(&error)) << error;
        ASSERT_TRUE(TRegistryStore::Default().WriteString(PortRegistryKey(port), "DEVICE",
                                                          sims.back()->SlavePath()));
    }

    const TTempFolder temp;
    const fs::path folder = temp.Path();
    TVeltaSim& sim() { return *sims.back(); }
    std::vector<std::unique_ptr<TVeltaSim>> sims;
};

TEST_F(LocalDataSource, SavedLinesComeBackAsTheSameText) {
    ServeOn(3, {SimDevice(1, 0, 120)});
    ServeOn(4, {});
    ASSERT_TRUE(local->AddComLine(3, PT_Velta, 9600, true));
    ASSERT_TRUE(local->AddComLine(4, PT_VeltaPro, 19200, false));
    EXPECT_FALSE(local->IntValueIsValid(3, LT_RS));
    EXPECT_TRUE(local->IntValueIsValid(5, LT_RS));
    ASSERT_TRUE(controller().SaveConfigToFile((folder / "lines.json").string()));
    EXPECT_EQ(ReadWholeFile(folder / "lines.json"), TwoLinesText);

    ASSERT_TRUE(controller().LoadConfigFromFile((folder / "lines.json").string()));
    ASSERT_EQ(local->ChildCount(), 2u);
    TLocalRSSessionLine* com3 = local->LineByPort(3);
    ASSERT_NE(com3, nullptr);
    EXPECT_TRUE(com3->IsOpen());
    EXPECT_TRUE(com3->CanReadEvent());
    EXPECT_EQ(local->LineByPort(4)->Protocol(), PT_VeltaPro);
    EXPECT_EQ(local->LineByPort(4)->PortBaud(), 19200);
    // The reloaded line works: its device is found again.
    EXPECT_TRUE(
        PumpUntil([&] { return com3->FindElement(1) != nullptr; }, std::chrono::seconds(60)));
    ASSERT_TRUE(controller().SaveConfigToFile((folder / "again.json").string()));
    EXPECT_EQ(ReadWholeFile(folder / "again.json"), TwoLinesText);
}

TEST_F(LocalDataSource, ABadProtocolOrAnUnknownAdapterSkipsOnlyThatPart) {
    ServeOn(3, {});
    ASSERT_TRUE(TRegistryStore::Default().WriteString(PortRegistryKey(7), "DEVICE",
                                                      (folder / "no-such-tty").string()));
    WriteWholeFile(
        folder / "mixed.json",
        R"([{"adapter":"hub","id":1,"params":{},"lines":[)"
        R"({"type":"com","number":5,"baudrate":9600,"protocol":"velta"}]},)"
        R"({"adapter":"local","id":0,"params":{},"lines":[)"
        R"({"type":"com","number":6,"baudrate":9600,"protocol":"Velta"},)"
        R"({"type":"com","number":3,"baudrate":9600,"protocol":"velta"},)"
        R"({"type":"com","number":7,"baudrate":9600,"protocol":"velta","readevent":true}]}])");
    EXPECT_FALSE(controller().LoadConfigFromFile((folder / "mixed.json").string()));
    // COM3 opens; COM6 is refused for its protocol, COM7 has no port to open.
    ASSERT_EQ(local->ChildCount(), 1u);
    EXPECT_EQ(local->Child(0)->TreeID(), 3u);
    EXPECT_FALSE(local->LineByPort(3)->CanReadEvent());
}

TEST_F(LocalDataSource, APortListedTwiceLeavesTheFirstLineWorking) {
    ServeOn(3, {SimDevice(1, 0, 120)});
    WriteWholeFile(
        folder / "twice.json",
        R"([{"adapter":"local","id":0,"params":{},"lines":[)"
        R"({"type":"com","number":3,"baudrate":9600,"protocol":"velta","readevent":true},)"
        R"({"type":"com","number":3,"baudrate":19200,"protocol":"veltapro"}]}])");
    EXPECT_FALSE(controller().LoadConfigFromFile((folder / "twice.json").string()));
    ASSERT_EQ(local->ChildCount(), 1u);
    TLocalRSSessionLine* com3 = local->LineByPort(3);
    ASSERT_NE(com3, nullptr);
    EXPECT_TRUE(com3->IsOpen());
    EXPECT_TRUE(com3->CanReadEvent());
    EXPECT_EQ(com3->Protocol(), PT_Velta);
    // The session was neither reconfigured nor deleted by the duplicate: it still reads
    // events and finds its device.
    TComPortProperty* property = manager->GetOptionsComPortsFromNumber(3);
    ASSERT_NE(property, nullptr);
    ASSERT_NE(property->Port(), nullptr);
    EXPECT_TRUE(property->Active());
    EXPECT_FALSE(property->Port()->GetNoAcknowledge());
    EXPECT_TRUE(
        PumpUntil([&] { return com3->FindElement(1) != nullptr; }, std::chrono::seconds(60)));
    // Adding the port by hand is refused the same way.
    EXPECT_FALSE(local->AddComLine(3, PT_VeltaPro, 19200, false));
    EXPECT_TRUE(property->Active());
    EXPECT_EQ(local->ChildCount(), 1u);
}

// Devices 1 (fixed elements) and 6 (loops whose type is read) of the shipped demo line.
std::vector<TSimDevice> DemoDevices() {
    std::vector<TSimDevice> devices;
    for (const TSimDevice& d : DefaultSimScenario().FDevices) {
        if (d.FAddress == 1 || d.FAddress == 6) {
            devices.push_back(d);
        }
    }
    return devices;
}

TEST_F(LocalDataSource, ALineScanGoesThroughItsPhasesAndReadsEveryElement) {
    ServeOn(3, DemoDevices());
    ASSERT_TRUE(local->AddComLine(3, PT_Velta, 9600, false));
    TLineScan scan(controller(), *local, 3);
    std::vector<TScanProgress> steps;
    std::optional<bool> finished;
    scan.OnProgress = [&](const TScanProgress& p) { steps.push_back(p); };
    scan.OnFinished = [&](bool complete) { finished = complete; };
    scan.Start();
    ASSERT_TRUE(PumpUntil([&] { return finished.has_value(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(*finished);
    EXPECT_EQ(scan.Phase(), EScanPhase::Done);

    // Phases come in order, and within one the count only grows up to its total.
    ASSERT_FALSE(steps.empty());
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const TScanProgress& a = steps[i - 1];
        const TScanProgress& b = steps[i];
        ASSERT_LE(static_cast<int>(a.Phase), static_cast<int>(b.Phase)) << i;
        if (a.Phase == b.Phase) {
            EXPECT_LE(a.Done, b.Done) << i;
        }
        EXPECT_LE(b.Done, b.Total) << i;
    }
    EXPECT_EQ(steps.front().Phase, EScanPhase::Search);
    const TScanProgress& last = steps.back();
    EXPECT_EQ(last.Phase, EScanPhase::Readings);
    EXPECT_GT(last.Total, 0u);
    EXPECT_EQ(last.Done, last.Total);

    // Both devices are there, every loop has its type, every row has a value.
    const auto devices = scan.Devices();
    ASSERT_EQ(devices.size(), 2u);
    for (const TDevice* device : devices) {
        EXPECT_NE(device->ElementSearchStasus(), dessMustSearch) << device->GetPath();
        EXPECT_NE(device->ElementSearchStasus(), dessInSearch) << device->GetPath();
        for (TDeviceElement* element : device->Elements()) {
            EXPECT_TRUE(element->IsGoodType()) << element->GetPath();
            for (std::size_t i = 0; i < element->Count(); ++i) {
                EXPECT_FALSE(element->GetValue(i).empty()) << element->GetPath() << " " << i;
            }
        }
    }
}

// A device slow to come up answers its probe after the probe was given up on: the
// sweep heard its answer come late, so the silent addresses are probed again, and the
// scan moves on with the device found. The scan lists it in its address order, before
// the device found first.
TEST_F(LocalDataSource, ALineScanSweepsAgainAfterAnAnswerCameLate) {
    TSimDevice slow = SimDevice(1, 0, 120);
    slow.FLateAnswers = 1;
    slow.FLateMs = 45; // after the poll's 30 ms, before the next probe's wait ends
    ServeOn(3, {slow, SimDevice(5, 0, 120)});
    ASSERT_TRUE(local->AddComLine(3, PT_Velta, 9600, false));
    TLineScan scan(controller(), *local, 3);
    std::optional<bool> finished;
    std::size_t foundBySearch = 0;
    scan.OnProgress = [&](const TScanProgress& p) {
        if (p.Phase == EScanPhase::LoopTypes && p.Done == 0) {
            foundBySearch = scan.Devices().size();
        }
    };
    scan.OnFinished = [&](bool complete) { finished = complete; };
    scan.Start();
    ASSERT_TRUE(PumpUntil([&] { return finished.has_value(); }, std::chrono::seconds(120)));
    EXPECT_TRUE(*finished);
    EXPECT_EQ(foundBySearch, 2u);
    std::vector<std::string> paths;
    for (const TDevice* device : scan.Devices()) {
        paths.push_back(device->GetPath());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/0/3/1", "/0/3/5"}));
    EXPECT_GE(scan.Sweeps(), 2);
}

TEST_F(LocalDataSource, ALineScanEndsIncompleteWhenItsLineGoesAway) {
    ServeOn(3, DemoDevices());
    ASSERT_TRUE(local->AddComLine(3, PT_Velta, 9600, false));
    TLineScan scan(controller(), *local, 3);
    std::optional<bool> finished;
    bool searching = false;
    scan.OnProgress = [&](const TScanProgress& p) { searching = p.Phase == EScanPhase::Search; };
    scan.OnFinished = [&](bool complete) { finished = complete; };
    scan.Start();
    ASSERT_TRUE(PumpUntil([&] { return searching; }, std::chrono::seconds(60)));
    local->RemoveLine(3);
    ASSERT_TRUE(PumpUntil([&] { return finished.has_value(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(*finished);
    EXPECT_TRUE(scan.Devices().empty());
}

TEST_F(LocalDataSource, ADeviceLostAndFoundAgainKeepsItsNode) {
    TSimDevice wanderer = SimDevice(2, 0, 120);
    wanderer.FAbsent.push_back({3, 4});
    ServeOn(1, {SimDevice(1, 1, 110), wanderer});
    std::vector<std::string> notices;
    local->SetOnFindNewDevice(
        TOnAddNewElement(this, 1,
                         [&](std::int32_t, std::int32_t, std::int32_t, const std::string&,
                             const std::string& path) { notices.push_back("found " + path); }));
    local->SetOnLostDevice(
        TOnAddNewElement(this, 2,
                         [&](std::int32_t, std::int32_t, std::int32_t, const std::string&,
                             const std::string& path) { notices.push_back("lost " + path); }));
    ASSERT_TRUE(local->AddComLine(1, PT_Velta, 9600, true));
    TLocalRSSessionLine* line = local->LineByPort(1);
    ASSERT_TRUE(
        PumpUntil([&] { return line->FindElement(2) != nullptr; }, std::chrono::seconds(60)));
    auto* device = dynamic_cast<TDevice*>(line->FindElement(2));
    ASSERT_NE(device, nullptr);
    const std::int32_t handle = device->DeviceID();
    const std::size_t elements = device->ChildCount();
    EXPECT_GT(elements, 0u);
    EXPECT_FALSE(device->isLost());

    ASSERT_TRUE(PumpUntil([&] { return device->isLost(); }, std::chrono::seconds(60)));
    const std::int32_t lastIdWhenLost = local->LastID();
    ASSERT_TRUE(PumpUntil([&] { return !device->isLost(); }, std::chrono::seconds(60)));
    EXPECT_EQ(line->FindElement(2), device);
    EXPECT_EQ(device->DeviceID(), handle);
    EXPECT_EQ(device->ChildCount(), elements);
    EXPECT_GT(local->LastID(), lastIdWhenLost); // a handle number was still consumed
    std::vector<std::string> second;
    for (const auto& n : notices) {
        if (n.ends_with("/0/1/2")) {
            second.push_back(n);
        }
    }
    EXPECT_EQ(second, (std::vector<std::string>{"found /0/1/2", "lost /0/1/2", "found /0/1/2"}));
    // Commands still reach it under its old handle.
    bool answered = false;
    TStringBytes answer;
    const std::int32_t number = controller().SendCommand(
        0, handle, TStringBytes{0x0D, 0x00, 0x00},
        TOnDeviceAnswer(this, 3, [&](std::int32_t, std::int32_t, const TStringBytes& a) {
            answered = true;
            answer = a;
        }));
    ASSERT_GE(number, 0);
    ASSERT_TRUE(PumpUntil([&] { return answered; }, std::chrono::seconds(30)));
    EXPECT_FALSE(answer.IsEmpty());
    EXPECT_EQ(local->PendingAnswers(), 0u);
}

// Console 3 in console mode, a control panel (type 0) whose own elements have the tree ids
// 1, 2, ..., with devices 1 and 12 hooked to it.
TSimScenario PanelWithHookedDevices() {
    TSimScenario sc;
    sc.FName = "local data source console test";
    sc.FConsoles = {SimConsole(3, 0, 210, {SimDevice(1, 4, 110), SimDevice(12, 14, 203)})};
    return sc;
}

// The devices under a control panel share their tree ids with the panel's own elements.
// A hooked device reported lost is marked lost, not the element of its id; when the
// console goes away and comes back it reports its devices again, and they come back as
// the same nodes, once each.
TEST_F(LocalDataSource, DevicesHookedToAConsoleKeepTheirNodesWhenReportedAgain) {
    Serve(9, PanelWithHookedDevices());
    // Replies are awaited long enough for a loaded machine, and the console counts as lost a
    // second after its last answer. A port of its own: the settings stay in the registry.
    TRegistryStore& registry = TRegistryStore::Default();
    ASSERT_TRUE(registry.WriteInteger(PortRegistryKey(9), "TimeoutConstant", 150));
    ASSERT_TRUE(registry.WriteInteger(PortRegistryKey(9), "SecLostDevice", 1));
    std::vector<std::string> lost;
    std::set<std::string> found;
    local->SetOnFindNewDevice(
        TOnAddNewElement(this, 1,
                         [&](std::int32_t, std::int32_t, std::int32_t, const std::string&,
                             const std::string& path) { found.insert(path); }));
    local->SetOnLostDevice(
        TOnAddNewElement(this, 2,
                         [&](std::int32_t, std::int32_t, std::int32_t, const std::string&,
                             const std::string& path) { lost.push_back(path); }));
    ASSERT_TRUE(local->AddComLine(9, PT_VeltaPro, 9600, true));
    TLocalRSSessionLine* line = local->LineByPort(9);
    ASSERT_NE(line, nullptr);
    auto panel = [&] { return dynamic_cast<TDevice*>(line->FindElement(3)); };
    // The hooked devices under the panel with their tree ids.
    auto hooked = [&] {
        std::multiset<std::pair<std::uint32_t, TDevice*>> devices;
        if (TDevice* console = panel()) {
            for (const auto& child : console->Childs()) {
                if (auto* device = dynamic_cast<TDevice*>(child.get())) {
                    devices.emplace(device->TreeID(), device);
                }
            }
        }
        return devices;
    };
    auto reported = [&] {
        std::string text;
        for (const auto& path : found) {
            text += path + " ";
        }
        return text;
    };
    ASSERT_TRUE(PumpUntil([&] { return hooked().size() == 2; }, std::chrono::seconds(60)))
        << "found: " << reported();
    TDevice* console = panel();
    const auto before = hooked();
    TDevice* first = before.begin()->second;
    TDevice* twelfth = before.rbegin()->second;
    ASSERT_EQ(first->TreeID(), 1u);
    ASSERT_EQ(twelfth->TreeID(), 12u);
    // The panel's element 1 comes before device 1 under the same tree id.
    auto* element = dynamic_cast<TDeviceElement*>(console->FindElement(1));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(first->GetPath(), "/0/9/3/1");

    TComPortProperty* property = manager->GetOptionsComPortsFromNumber(9);
    ASSERT_NE(property, nullptr);
    TTpPKU record;
    record.Addr = 3;
    local->FMLostDevice(property->Port(), 9, 1, SenderConsole, &record, 0);
    EXPECT_TRUE(first->isLost());
    EXPECT_FALSE(element->isLost());
    EXPECT_FALSE(console->isLost());
    EXPECT_FALSE(twelfth->isLost());
    EXPECT_EQ(lost, std::vector<std::string>{"/0/9/3/1"});

    sim().Consoles().SilenceFor(3, 3600);
    ASSERT_TRUE(PumpUntil([&] { return console->isLost(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(first->isLost());
    EXPECT_TRUE(twelfth->isLost());
    found.clear();
    sim().Consoles().SilenceFor(3, 0);
    ASSERT_TRUE(PumpUntil([&] { return found.contains("/0/9/3/1") && found.contains("/0/9/3/12"); },
                          std::chrono::seconds(60)));
    EXPECT_FALSE(console->isLost());
    EXPECT_FALSE(first->isLost());
    EXPECT_FALSE(twelfth->isLost());
    EXPECT_EQ(panel(), console);
    EXPECT_EQ(hooked(), before);
    EXPECT_EQ(console->FindElement(1), element);
}

} // namespace
