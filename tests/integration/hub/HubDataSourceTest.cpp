// The hub data source against velta-sim's hub in this process, over loopback: login and
// lists, loops read through the hub as on a serial line, devices lost and back, the
// connection lost and back, a wrong password, and raw commands the hub refuses.

#include "hub/HubDataSource.h"

#include "SimHub.h"
#include "SimHubScenario.h"
#include "SimScenarioJson.h"
#include "VeltaSim.h"
#include "common/Colors.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "hub/HubJsonDepth.h"
#include "hub/HubLine.h"
#include "line/MRSS.h"
#include "local/LineScan.h"
#include "local/LineSettingsStore.h"
#include "local/LocalDataSource.h"
#include "support/DataPaths.h"
#include "support/FileContent.h"
#include "support/HubSourceFixture.h"
#include "support/LangDataModule.h"
#include "support/PumpEvents.h"
#include "support/ShippedDescriptions.h"
#include "support/SimScenarios.h"
#include "support/TempFolder.h"
#include "support/TempRegistry.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The devices of the demo line at addresses 1 (a control panel) and 6.
std::vector<TSimDevice> DemoDevices() {
    std::vector<TSimDevice> devices;
    for (const TSimDevice& d : DefaultSimScenario().FDevices) {
        if (d.FAddress == 1 || d.FAddress == 6) {
            devices.push_back(d);
        }
    }
    return devices;
}

struct TRow {
    std::string Name, Value;
    TColor Color;
    bool operator==(const TRow&) const = default;
};

std::vector<TRow> Rows(const TDevice& device) {
    std::vector<TRow> rows;
    for (TDeviceElement* element : device.Elements()) {
        for (std::size_t i = 0; i < element->Count(); ++i) {
            rows.push_back(
                {element->GetDescription(i), element->GetValue(i), element->GetColor(i)});
        }
    }
    return rows;
}

class HubDataSource : public ::testing::Test, protected THubSourceFixture {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions()); }
    void TearDown() override {
        Release();
        manager.reset();
        pty.reset();
    }

    // Serves the hub and adds its data source (id 1), logged in as admin with `password`.
    void Start(TSimHub hubScenario, const std::string& password = "admin") {
        ASSERT_TRUE(AddHub(std::move(hubScenario), password));
    }

    // Reads every element of the line's devices once, as the command-line scan does.
    std::vector<TDevice*> ScanLine(ITreeDevice& source, std::uint32_t line,
                                   TScanSettings settings) {
        TLineScan scan(controller(), source, line, settings);
        std::optional<bool> finished;
        scan.OnFinished = [&](bool complete) { finished = complete; };
        scan.Start();
        EXPECT_TRUE(PumpUntil([&] { return finished.has_value(); }, 120s));
        return scan.Devices();
    }

    std::unique_ptr<TMRSS> manager;
    std::unique_ptr<TVeltaSim> pty;
};

TEST_F(HubDataSource, LoginBringsTheHubsLinesAndDevicesIntoTheTree) {
    TSimScenario line = FastSimLine({SimDevice(3, 1, 110)});
    line.FConsoles.push_back(SimConsole(5, 0, 120, {SimDevice(1, 4, 100), SimDevice(2, 1, 110)}));
    Start(SimHubFromLine(line));
    ASSERT_TRUE(WaitForDevices());
    EXPECT_EQ(hub->getConnectState(), CS_CONNECT);
    EXPECT_FALSE(hub->isLost());
    EXPECT_EQ(hub->name(), "KT80-HUB [127.0.0.1:" + std::to_string(sim->Port()) + "]");

    ASSERT_EQ(hub->ChildCount(), 1u);
    THubLine* hubLine = hub->LineByID(1);
    ASSERT_NE(hubLine, nullptr);
    EXPECT_EQ(Count("line", "/1/1"), 1u);
    TLineInfo info;
    ASSERT_TRUE(hub->GetLineInfo(1, info));
    EXPECT_EQ(info.protocol, PT_Velta);
    EXPECT_EQ(info.portBaudRate, 9600);
    EXPECT_FALSE(info.allowReadEvent);
    EXPECT_FALSE(hub->GetLineInfo(2, info));

    // Devices by their RS-485 address; the hooked ones behind their console.
    for (const char* path : {"/1/1/3", "/1/1/5", "/1/1/5/1", "/1/1/5/2"}) {
        SCOPED_TRACE(path);
        TDevice* device = Device(path);
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(device->isLost());
        EXPECT_EQ(Count("found", path), 1u);
    }
    EXPECT_EQ(Device("/1/1/5/2")->DeviceType(), 1);
    // The hub's device id is the handle of every command to the device.
    const THubDevType* entry = hub->HubAdapter().Adapter()->GetDevById(
        static_cast<std::uint32_t>(Device("/1/1/3")->DeviceID()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Addr, 3);

    // The traffic log holds the exchange, but neither the password nor its hash.
    // One file per host and port, every entry after its time.
    const fs::path log =
        home / "zonari-logs" / ("hub_127.0.0.1_" + std::to_string(sim->Port()) + ".log");
    ASSERT_TRUE(fs::exists(log));
    const std::string traffic = ReadWholeFile(log);
    EXPECT_NE(traffic.find("\"Adapter.Device.getList\""), std::string::npos);
    EXPECT_NE(traffic.find("\"Auth.Session.login\""), std::string::npos);
    const auto login = traffic.find("\"Auth.Session.login\"");
    const std::string loginLine = traffic.substr(login, traffic.find('\n', login) - login);
    EXPECT_NE(loginLine.find("[\"admin\",\"***\"]"), std::string::npos) << loginLine;
    EXPECT_TRUE(
        std::regex_search(traffic, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \{)")))
        << traffic.substr(0, 80);

    // A second list answer adds nothing but tells every line and device again.
    hub->HubAdapter().Adapter()->GetBusList();
    hub->HubAdapter().Adapter()->GetDevList();
    ASSERT_TRUE(WaitForDevices(2));
    EXPECT_EQ(hub->ChildCount(), 1u);
    EXPECT_EQ(Count("line", "/1/1"), 2u);
    EXPECT_EQ(Count("found", "/1/1/5/1"), 2u);
}

TEST_F(HubDataSource, LoopsReadThroughTheHubAsOnASerialLine) {
    const TSimScenario line = FastSimLine(DemoDevices(), "same devices");
    // The same devices on a pseudo-terminal, read by the local data source.
    manager = std::make_unique<TMRSS>();
    auto local = std::make_unique<TLocalDataSource>(0, nullptr, *manager);
    TLocalDataSource* localSource = local.get();
    ASSERT_TRUE(controller().AddAdapter(local));
    pty = std::make_unique<TVeltaSim>(line);
    std::string error;
    ASSERT_TRUE(pty->Start(&error)) << error;
    ASSERT_TRUE(
        TRegistryStore::Default().WriteString(PortRegistryKey(2), "DEVICE", pty->SlavePath()));
    ASSERT_TRUE(localSource->AddComLine(2, PT_Velta, 9600, false));
    const std::vector<TDevice*> serial = ScanLine(*localSource, 2, {});

    Start(SimHubFromLine(line));
    ASSERT_TRUE(WaitForDevices());
    TScanSettings noSearch;
    noSearch.SearchLimit = 0ms;
    noSearch.QuietAfterSearch = 0ms;
    const std::vector<TDevice*> overHub = ScanLine(*hub, 1, noSearch);

    ASSERT_EQ(serial.size(), 2u);
    ASSERT_EQ(overHub.size(), serial.size());
    for (std::size_t i = 0; i < serial.size(); ++i) {
        SCOPED_TRACE(serial[i]->GetPath());
        EXPECT_EQ(overHub[i]->TreeID(), serial[i]->TreeID());
        EXPECT_EQ(overHub[i]->name(), serial[i]->name());
        const auto rows = Rows(*serial[i]);
        ASSERT_GT(rows.size(), 3u);
        EXPECT_EQ(Rows(*overHub[i]), rows);
        EXPECT_EQ(overHub[i]->StaticInfo().MonitorVersion(),
                  serial[i]->StaticInfo().MonitorVersion());
    }
    EXPECT_EQ(hub->PendingAnswers(), 0u);
}

TEST_F(HubDataSource, ADeviceLostAndBackIsToldOnceEach) {
    Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110), SimDevice(2, 1, 110)})));
    ASSERT_TRUE(WaitForDevices());
    TDevice* device = Device("/1/1/2");
    ASSERT_NE(device, nullptr);
    const std::string name = device->name();
    std::string error;
    ASSERT_TRUE(sim->Command("lose 2", &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return device->isLost(); }, 20s));
    EXPECT_EQ(Count("lost", "/1/1/2"), 1u);
    EXPECT_EQ(Count("text", "/1/1/2", "потерян контакт с устройством (" + name + ")"), 1u);
    EXPECT_FALSE(Device("/1/1/1")->isLost());

    ASSERT_TRUE(sim->Command("restore 2", &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return !device->isLost(); }, 20s));
    EXPECT_EQ(Device("/1/1/2"), device); // the same node
    EXPECT_EQ(Count("found", "/1/1/2"), 2u);
    EXPECT_EQ(Count("text", "/1/1/2", "контакт с устройством восстановлен (" + name + ")"), 1u);

    // After a switch to English the source words its events in English.
    TLangDataModule::CreateInstance((SourceFolder() / "data" / "lang").string() + "/", 2);
    struct TBuiltInTexts {
        ~TBuiltInTexts() { TLangDataModule::ReleaseInstance(); }
    } builtInTexts;
    const std::string english = device->name();
    ASSERT_TRUE(sim->Command("lose 2", &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return device->isLost(); }, 20s));
    EXPECT_EQ(Count("text", "/1/1/2", "lost contact with the device (" + english + ")"), 1u);
    ASSERT_TRUE(sim->Command("restore 2", &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return !device->isLost(); }, 20s));
    EXPECT_EQ(Count("text", "/1/1/2", "contact with the device restored (" + english + ")"), 1u);
}

TEST_F(HubDataSource, TheConnectionLostAndBackWithItsTexts) {
    Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110)})));
    ASSERT_TRUE(WaitForDevices());
    const std::string name = hub->name();
    std::optional<std::vector<std::uint8_t>> answer;
    std::string error;
    ASSERT_TRUE(sim->Command("drop", &error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return hub->getConnectState() == CS_DISCONNECT; }, 20s));
    EXPECT_TRUE(hub->isLost());
    EXPECT_TRUE(Device("/1/1/1")->isLost());
    EXPECT_FALSE(hub->Connected());
    EXPECT_EQ(Count("text", "/1", name + ": связь потеряна!"), 1u);
    EXPECT_EQ(Count("lost", "/1"), 1u);
    EXPECT_GE(hub->AddAsyncCommand(
                  Device("/1/1/1")->DeviceID(), TStringBytes{0x01},
                  TOnDeviceAnswer(this, 9,
                                  [&](std::int32_t, std::int32_t, const TStringBytes& bytes) {
                                      answer = bytes.AsBytes();
                                  })),
              0);
    // A command to a hub that is gone is answered as failed, not left waiting.
    ASSERT_TRUE(PumpUntil([&] { return answer.has_value(); }, 20s));
    EXPECT_EQ(*answer, (std::vector<std::uint8_t>{'e', 'r', 'r', 'o', 'r'}));

    ASSERT_TRUE(hub->Connect());
    ASSERT_TRUE(WaitForDevices(2));
    EXPECT_EQ(hub->getConnectState(), CS_CONNECT);
    EXPECT_FALSE(Device("/1/1/1")->isLost());
    EXPECT_EQ(Count("text", "/1", name + ": связь восстановлена!"), 1u);

    // A disconnect the program asks for is no loss; the next connect is a recovery.
    hub->Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return hub->getConnectState() == CS_DISCONNECT; }, 20s));
    EXPECT_EQ(Count("text", "/1", name + ": связь потеряна!"), 1u);
    ASSERT_TRUE(hub->Connect());
    ASSERT_TRUE(WaitForDevices(3));
    EXPECT_EQ(Count("text", "/1", name + ": связь восстановлена!"), 2u);
}

TEST_F(HubDataSource, UnansweredPingsGiveTheConnectionUp) {
    Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110)})));
    ASSERT_TRUE(WaitForDevices());
    std::string error;
    ASSERT_TRUE(sim->Command("pings off", &error)) << error;
    // 750 ms ticks, five of them: a few seconds.
    ASSERT_TRUE(PumpUntil([&] { return hub->getConnectState() == CS_DISCONNECT; }, 30s));
    EXPECT_EQ(Count("text", "/1", hub->name() + ": связь потеряна!"), 1u);
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        std::pair<TjqType, std::string>{jqtPing, "Потеря связи"}),
              errors.end());
    // The traffic log keeps the pings that failed, each with a note.
    const std::string traffic = ReadWholeFile(
        home / "zonari-logs" / ("hub_127.0.0.1_" + std::to_string(sim->Port()) + ".log"));
    EXPECT_NE(traffic.find(R"("method":"RPC.ping")"), std::string::npos) << traffic;
    EXPECT_NE(traffic.find("(no answer to the ping, id "), std::string::npos) << traffic;
}

TEST_F(HubDataSource, AWrongPasswordLeavesTheTreeEmpty) {
    Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110)})), "wrong");
    ASSERT_TRUE(PumpUntil(
        [&] {
            return std::any_of(errors.begin(), errors.end(),
                               [](const auto& e) { return e.first == jqtAuLogin; });
        },
        20s));
    PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(hub->ChildCount(), 0u);
    EXPECT_EQ(devicesBuilt, 0);
    EXPECT_NE(hub->getConnectState(), CS_CONNECT);
    EXPECT_FALSE(hub->HubAdapter().Authorized());
    EXPECT_EQ(sim->Counters().FLoginsRefused, 1u);
}

TEST_F(HubDataSource, RawCommandsTheHubRefusesAnswerError) {
    Start(SimHubFromLine(FastSimLine({SimDevice(1, 1, 110), SimDevice(2, 1, 110)})));
    ASSERT_TRUE(WaitForDevices());
    std::string error;
    ASSERT_TRUE(sim->Command("fail 1 1104", &error)) << error;
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> answers;
    auto ask = [&](const char* path) {
        return hub->AddAsyncCommand(
            Device(path)->DeviceID(), TStringBytes{0x21, 0x01},
            TOnDeviceAnswer(this, 10, [&](std::int32_t, std::int32_t id, const TStringBytes& b) {
                answers.emplace_back(id, b.AsBytes());
            }));
    };
    const std::int32_t refused = ask("/1/1/1");
    const std::int32_t answered = ask("/1/1/2");
    ASSERT_GE(refused, 0);
    ASSERT_GE(answered, 0);
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 2; }, 20s));
    for (const auto& [id, bytes] : answers) {
        if (id == refused) {
            EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'e', 'r', 'r', 'o', 'r'}));
        } else {
            EXPECT_EQ(id, answered);
            EXPECT_FALSE(bytes.empty());
            EXPECT_NE(bytes, (std::vector<std::uint8_t>{'e', 'r', 'r', 'o', 'r'}));
        }
    }
    EXPECT_NE(
        std::find(errors.begin(), errors.end(),
                  std::pair<TjqType, std::string>{
                      jqtrawCmd, "Устройство не вернуло ответ или вернуло ответ неверной длины."}),
        errors.end());
    EXPECT_EQ(hub->PendingAnswers(), 0u);
}

TEST_F(HubDataSource, ElementsReadThroughRefusedCommandsEndAsFailedReadings) {
    Start(SimHubFromLine(FastSimLine(DemoDevices())));
    ASSERT_TRUE(WaitForDevices());
    std::string error;
    ASSERT_TRUE(sim->Command("fail 1 1105", &error)) << error;
    TScanSettings noSearch;
    noSearch.SearchLimit = 0ms;
    noSearch.QuietAfterSearch = 0ms;
    // The scan ends: no element waits for an answer that will not come.
    const std::vector<TDevice*> devices = ScanLine(*hub, 1, noSearch);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(hub->PendingAnswers(), 0u);
    const std::vector<TRow> failed = Rows(*devices[0]);
    ASSERT_FALSE(failed.empty());
    for (const TRow& row : failed) {
        EXPECT_EQ(row.Value, "Не поддерживается") << row.Name;
    }
    const std::vector<TRow> read = Rows(*devices[1]);
    EXPECT_TRUE(std::any_of(read.begin(), read.end(),
                            [](const TRow& row) { return row.Value != "Не поддерживается"; }));
}

TEST_F(HubDataSource, AHubThatAnswersTheLoginNestedTooDeepIsRefused) {
    TSimHub scenario = SimHubFromLine(FastSimLine(DemoDevices()));
    scenario.FFaults.FDeepLogin = 100000;
    Start(scenario);
    ASSERT_TRUE(PumpUntil([this] { return !errors.empty(); }, 30s));
    EXPECT_EQ(errors.front(), std::make_pair(jqtWSError, "Error: " + HubJsonTooDeepText()));
    EXPECT_EQ(sim->Counters().FLogins, 1u);
    EXPECT_EQ(devicesBuilt, 0);
    EXPECT_FALSE(hub->Connected());
}

} // namespace
