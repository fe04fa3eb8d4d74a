// The ports offered are the ones the machine has, named stably, and keep the line number
// the registry store gives their stable name.

#include "ui/linedialogs/SerialPortList.h"

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;

namespace {

// A /dev and /sys/class/tty as udev and the serial driver leave them.
class FakeDevTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty1",
                                 "ttyprintk", "ttySX", "null"}) {
            std::ofstream(Dev() / name).put('\n');
        }
        Uart("ttyS0", 4);
        Uart("ttyS1", 0); // kernel placeholder, no UART
        // ttyS2 has no device at all
        fs::create_directories(Dev() / "serial" / "by-id");
        fs::create_symlink("../../ttyUSB1", Dev() / "serial" / "by-id" / "usb-FTDI_A1-if00-port0");
        fs::create_symlink("../../ttyACM0", Dev() / "serial" / "by-id" / "usb-Acme_CDC-if00");
    }
    void Uart(const std::string& name, int type) {
        fs::create_directories(Sys() / name / "device");
        std::ofstream(Sys() / name / "type") << type << "\n";
    }
    fs::path Dev() const { return FRoot.Path() / "dev"; }
    fs::path Sys() const { return FRoot.Path() / "sys"; }
    std::vector<TSerialPort> List() const {
        return ListSerialPorts(Dev().string(), Sys().string());
    }

    TTempFolder FRoot;

private:
    bool FMade = fs::create_directories(FRoot.Path() / "dev") &&
                 fs::create_directories(FRoot.Path() / "sys");
};

TEST_F(FakeDevTree, ListsRealUartsAndUsbPortsWithTheirStableNames) {
    const auto ports = List();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& port : ports) {
        seen.emplace_back(fs::path(port.DevicePath).filename().string(),
                          port.StablePath.empty() ? ""
                                                  : fs::path(port.StablePath).filename().string());
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"ttyS0", ""},
        {"ttyUSB0", ""},
        {"ttyUSB1", "usb-FTDI_A1-if00-port0"},
        {"ttyACM0", "usb-Acme_CDC-if00"},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ports[2].PreferredPath(), ports[2].StablePath);
    EXPECT_EQ(ports[1].PreferredPath(), ports[1].DevicePath);
}

TEST_F(FakeDevTree, LineNumbersFollowTheStoredDeviceNotTheSocket) {
    auto ports = List();
    const std::string adapter = (Dev() / "serial" / "by-id" / "usb-FTDI_A1-if00-port0").string();
    std::map<int, std::string> registry{{3, adapter}, {5, (Dev() / "ttyUSB0").string()}};
    const auto deviceOf = [&registry](int line) {
        const auto found = registry.find(line);
        return found == registry.end() ? std::string() : found->second;
    };
    AssignComNumbers(ports, deviceOf);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0].ComNumber, 1); // ttyS0: line 1 by default
    EXPECT_EQ(ports[1].ComNumber, 5); // by its device path
    EXPECT_EQ(ports[2].ComNumber, 3); // by its stable name
    EXPECT_EQ(ports[3].ComNumber, 0); // not yet a line

    // The adapter moves to another socket: it is ttyUSB0 now, still line 3.
    fs::remove(Dev() / "serial" / "by-id" / "usb-FTDI_A1-if00-port0");
    fs::create_symlink("../../ttyUSB0", Dev() / "serial" / "by-id" / "usb-FTDI_A1-if00-port0");
    registry.erase(5);
    ports = List();
    AssignComNumbers(ports, deviceOf);
    EXPECT_EQ(fs::path(ports[1].DevicePath).filename(), "ttyUSB0");
    EXPECT_EQ(ports[1].ComNumber, 3);
    EXPECT_EQ(ports[2].ComNumber, 0);
}

TEST_F(FakeDevTree, ALineWithItsOwnDeviceTakesTheBuiltInNumberOfAUart) {
    auto ports = List();
    AssignComNumbers(ports, [this](int line) {
        return line == 1 ? (Dev() / "ttyUSB0").string() : std::string();
    });
    EXPECT_EQ(ports[0].ComNumber, 0);
    EXPECT_EQ(ports[1].ComNumber, 1);
}

TEST(SerialPortList, AMissingFolderListsNothing) {
    EXPECT_TRUE(ListSerialPorts("/nonexistent/dev", "/nonexistent/sys").empty());
}

} // namespace

namespace {

TEST(SerialPortList, ANewPortGetsTheLowestNumberNoLineOrPortClaims) {
    std::vector<TSerialPort> ports{{"/dev/ttyS0", "", 1}, {"/dev/ttyUSB0", "", 0}};
    const auto deviceOf = [](int line) { return line == 2 ? std::string("/dev/ttyUSB7") : ""; };
    // 1 is ttyS0's, 2 has a device of its own, 3 is open already.
    EXPECT_EQ(FreeComNumber(ports, deviceOf, [](int line) { return line != 3; }), 4);
    EXPECT_EQ(FreeComNumber(ports, deviceOf, [](int) { return false; }), 0);
    EXPECT_EQ(SerialPortText(ports[0]), "COM1  /dev/ttyS0");
    EXPECT_EQ(SerialPortText(ports[1]), "/dev/ttyUSB0");
}

} // namespace
