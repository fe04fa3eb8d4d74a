// A line the core server owns, opened by the local data source from the registry and
// scanned: the same devices, elements and row texts as the same devices on a serial line,
// also when the core's answers are cut on the way now and then.

#include "SimCore.h"
#include "SimScenarioJson.h"
#include "VeltaSim.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "line/MRSS.h"
#include "local/LineScan.h"
#include "local/LineSettingsStore.h"
#include "local/LocalDataSource.h"
#include "local/LocalRSSessionLine.h"
#include "support/LocalSourceTest.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Devices 1 (fixed elements) and 6 (loops whose type is read) of the shipped demo line.
TSimScenario DemoLine() {
    std::vector<TSimDevice> devices;
    for (const TSimDevice& d : DefaultSimScenario().FDevices) {
        if (d.FAddress == 1 || d.FAddress == 6) {
            devices.push_back(d);
        }
    }
    return FastSimLine(devices, "core scan test");
}

class ScanOverCore : public TLocalSourceTest {
protected:
    void TearDown() override {
        TLocalSourceTest::TearDown();
        TRegistryStore::Default().DeleteValue(LineSettingsStore::RSKey, "WORKTYPE");
    }

    // Scans the port's line; every row of every element as path/row -> text.
    std::map<std::string, std::string> Scan(int port) {
        std::map<std::string, std::string> rows;
        EXPECT_TRUE(local->AddComLine(static_cast<std::uint32_t>(port), PT_Velta, 9600, false));
        TLineScan scan(controller(), *local, static_cast<std::uint32_t>(port));
        std::optional<bool> finished;
        scan.OnFinished = [&](bool complete) { finished = complete; };
        scan.Start();
        EXPECT_TRUE(PumpUntil([&] { return finished.has_value(); }, std::chrono::seconds(180)));
        EXPECT_TRUE(finished.value_or(false));
        for (const TDevice* device : scan.Devices()) {
            // The paths without the line's own number.
            const std::string at = "/" + std::to_string(device->TreeID());
            rows[at] = device->NameOnly();
            for (TDeviceElement* element : device->Elements()) {
                for (std::size_t i = 0; i < element->Count(); ++i) {
                    rows[at + "/" + std::to_string(element->TreeID()) + "/" + std::to_string(i)] =
                        element->GetValue(i);
                }
            }
        }
        local->RemoveLine(static_cast<std::uint32_t>(port));
        return rows;
    }

    // The rows of the demo line's devices on a serial port.
    std::map<std::string, std::string> ScanOnSerial() {
        TVeltaSim serial(DemoLine());
        std::string error;
        EXPECT_TRUE(serial.Start(&error)) << error;
        EXPECT_TRUE(TRegistryStore::Default().WriteString(PortRegistryKey(3), "DEVICE",
                                                          serial.SlavePath()));
        return Scan(3);
    }

    // Port 4 goes through the core.
    void UseCore(const TSimCore& core) {
        TRegistryStore& reg = TRegistryStore::Default();
        ASSERT_TRUE(reg.WriteString(LineSettingsStore::RSKey, "WORKTYPE", "ObmenXMLRPC"));
        ASSERT_TRUE(reg.WriteString(LineSettingsStore::RSKey, "XMLRPCHOST", "127.0.0.1"));
        ASSERT_TRUE(reg.WriteInteger(LineSettingsStore::RSKey, "XMLRPCPORT", core.Port()));
    }
};

TEST_F(ScanOverCore, TheLineReadsAsOnASerialPort) {
    const auto onSerial = ScanOnSerial();
    ASSERT_GT(onSerial.size(), 10u);

    TSimCore core(DemoLine());
    std::string error;
    ASSERT_TRUE(core.Start("127.0.0.1", 0, &error)) << error;
    UseCore(core);
    const auto onCore = Scan(4);
    EXPECT_EQ(onCore, onSerial);
    EXPECT_GT(core.Counters().Packets, 100u);
    // Closing the line ended the subscription.
    EXPECT_TRUE(PumpUntil([&] { return core.Subscribers() == 0; }, std::chrono::seconds(20)));
}

// Answers that lose their last byte on the way (an ADC of 10000 would read 16) are not
// taken: the session asks again and reads what the core reads without faults, which is
// what the serial port reads (above). Each cut answer costs the whole answer wait of the
// core's transport: a few of them in a scan are enough.
TEST_F(ScanOverCore, CutAnswersAreAskedAgain) {
    TSimCore whole(DemoLine());
    std::string error;
    ASSERT_TRUE(whole.Start("127.0.0.1", 0, &error)) << error;
    UseCore(whole);
    const auto onWholeCore = Scan(4);
    ASSERT_GT(onWholeCore.size(), 10u);

    TSimCore core(DemoLine());
    ASSERT_TRUE(core.Start("127.0.0.1", 0, &error)) << error;
    core.SetFaults({.Cut = 0.02});
    UseCore(core);
    const auto onCore = Scan(4);
    EXPECT_EQ(onCore, onWholeCore);
    EXPECT_GT(core.Counters().Cut, 0u);
    EXPECT_EQ(core.Counters().ReusedNumbers, 0u);
}

} // namespace
