/*
 * Tests how LineSettingsStore reads a line's transport, its Ethernet converter list, its port
 * values and the global session values from a registry store kept in a temporary INI file. It also
 * tests what the store writes back. Port values sit under per-port keys below
 * SOFTWARE\KORDO\VELTA\RS, while the RS key itself holds global values. A work type stored there
 * takes precedence over a port's own. One test hands the read Ethernet settings to a converter
 * transport bound to an unused UDP port.
 */
#include "local/LineSettingsStore.h"

#include "common/Registry.h"
#include "line/ComVelta.h"
#include "line/EthernetVelta.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The file name combines the process id and the test name, and the file is removed before and
// after. Concurrent processes and other tests therefore do not share a store.
struct TTempRegistry {
    TTempRegistry() {
        Path = std::filesystem::temp_directory_path() /
               ("line_settings_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
        std::filesystem::remove(Path);
    }
    ~TTempRegistry() { std::filesystem::remove(Path); }
    std::filesystem::path Path;
};

// A UDP port number nobody uses right now.
std::uint16_t FreeUdpPort() {
    // Binding to port 0 lets the system choose an unused port, which getsockname reads back. The
    // socket is closed at once, so the port is only likely, not certain, to stay free.
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

} // namespace

// With nothing stored, a port reads as serial with an empty device path, and
// TComVelta::DefaultDevicePath gives /dev/ttyS2 for port 3.
TEST(LineSettingsStore, TransportChoiceAndSerialDevice) {
    TTempRegistry file;
    TRegistryStore store(file.Path.string());
    // Nothing stored: serial port on the default device.
    EXPECT_EQ(LineSettingsStore::ReadWorkType(store, 3), ObmenComPort);
    EXPECT_EQ(LineSettingsStore::ReadDevicePath(store, 3), "");
    EXPECT_EQ(TComVelta::DefaultDevicePath(3), "/dev/ttyS2");

    ASSERT_TRUE(
        store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT3", "WORKTYPE", "ObmenEthernet"));
    ASSERT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT4", "DEVICE", "/dev/ttyUSB1"));
    // An unknown work type text reads as the serial port, just like no value at all.
    ASSERT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT5", "WORKTYPE", "Something"));
    EXPECT_EQ(LineSettingsStore::ReadWorkType(store, 3), ObmenEthernet);
    EXPECT_EQ(LineSettingsStore::ReadWorkType(store, 4), ObmenComPort);
    EXPECT_EQ(LineSettingsStore::ReadWorkType(store, 5), ObmenComPort);
    const TLineTransportSettings four = LineSettingsStore::ReadTransport(store, 4);
    EXPECT_EQ(four.WorkType, ObmenComPort);
    EXPECT_EQ(four.DevicePath, "/dev/ttyUSB1");

    // The work type under the RS key overrides the ObmenEthernet stored for port 3.
    ASSERT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS", "WORKTYPE", "ObmenXMLRPC"));
    EXPECT_EQ(LineSettingsStore::ReadWorkType(store, 3), ObmenXMLRPC);
}

TEST(LineSettingsStore, EthernetConverters) {
    TTempRegistry file;
    TRegistryStore store(file.Path.string());
    TEthernetConfig empty = LineSettingsStore::ReadEthernetConfig(store, 2);
    EXPECT_FALSE(empty.WaitTime.has_value());
    EXPECT_TRUE(empty.Converters.empty());

    const std::string key = "SOFTWARE\\KORDO\\VELTA\\RS\\PORT2";
    ASSERT_TRUE(store.WriteInteger(key, "ETHWAITTIME", 150));
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "IPETHERNET1", "10.0.0.7:4001"));
    // Only values named IPETHERNETn count as converters. The COMMENT value is skipped, and
    // IPETHERNET1 comes before IPETHERNET2.
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "COMMENT", "10.0.0.8:4001"));
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "IPETHERNET2", "10.0.0.9:4002"));
    TEthernetConfig config = LineSettingsStore::ReadEthernetConfig(store, 2);
    EXPECT_EQ(config.WaitTime, 150);
    EXPECT_EQ(config.Converters, (std::vector<std::string>{"10.0.0.7:4001", "10.0.0.9:4002"}));

    // The converter transport opens the converters of the settings it was given (a port
    // number of its own, so that no other test's converter traffic is taken).
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "IPETHERNET1",
                                  "127.0.0.9:" + std::to_string(FreeUdpPort())));
    // This leaves a single converter on a loopback address, so the transport's list should hold
    // exactly that one, with its IP separated from the port.
    ASSERT_TRUE(store.DeleteValue(key + "\\ETHERNETIP", "IPETHERNET2"));
    // The transport gets the Ethernet part of the settings read for port 2. Opening must succeed,
    // and the stored wait time of 150 must arrive as the LAN timeout.
    TEthernetVelta line(2, LineSettingsStore::ReadTransport(store, 2).Ethernet);
    EXPECT_TRUE(line.CreateFile());
    EXPECT_EQ(line.LanTimeOut(), 150);
    ASSERT_EQ(line.ECS().Converters().size(), 1u);
    EXPECT_EQ(line.ECS().Converters()[0].IP, "127.0.0.9");
    line.ClosePortFileHandle();
}

TEST(LineSettingsStore, PortValuesWithTheirDefaultsAndTheWriteBack) {
    TTempRegistry file;
    TRegistryStore store(file.Path.string());
    // Reading a port with nothing stored creates its key and yields the defaults checked below.
    const TLineSettings none = LineSettingsStore::ReadLineSettings(store, 7);
    EXPECT_TRUE(store.KeyExists(PortRegistryKey(7)));
    EXPECT_EQ(none.PauseFromSession, 5);
    EXPECT_EQ(none.PortBaud, 9600);
    EXPECT_TRUE(none.SearchLostDevices);
    EXPECT_TRUE(none.CodeSession);
    EXPECT_FALSE(none.OldTimeMin.has_value());
    EXPECT_EQ(none.LoopInterface, loopStandart);
    EXPECT_EQ(none.InterfacePI, piSTANDARTPI);

    const std::string key = PortRegistryKey(7);
    ASSERT_TRUE(store.WriteString(key, "PI", "end_to_end_kt50"));
    ASSERT_TRUE(store.WriteString(key, "LOOPINTERFACE", "PKUInterface1_0"));
    ASSERT_TRUE(store.WriteInteger(key, "PortBaud", 19200));
    ASSERT_TRUE(store.WriteInteger(key, "OldTimeMin", 1));
    // An empty text is enough to switch NotTranslateAccess on.
    ASSERT_TRUE(store.WriteString(key, "NotTranslateAccess", ""));
    ASSERT_TRUE(store.WriteString(key, "DEVICE", "/dev/ttyUSB3"));
    const TLineSettings some = LineSettingsStore::ReadLineSettings(store, 7);
    EXPECT_EQ(some.InterfacePI, piKT50END_TO_END);
    EXPECT_EQ(some.LoopInterface, loopPKU);
    EXPECT_EQ(some.PortBaud, 19200);
    EXPECT_EQ(some.OldTimeMin, 1);
    EXPECT_TRUE(some.NotTranslateAccess);
    EXPECT_EQ(some.Transport.DevicePath, "/dev/ttyUSB3");

    TLineSettings changed = some;
    changed.CmdTimeoutConstant = 700;
    changed.SecLostDevice = 9;
    changed.PortBaud = 4800; // not a value the user changes while the port runs
    // The changed timeout and lost-device values are written, while PortBaud stays at the stored
    // 19200.
    LineSettingsStore::WriteLineSettings(store, 7, changed);
    EXPECT_EQ(store.ReadInteger(key, "CmdTimeoutConstant", 0), 700);
    EXPECT_EQ(store.ReadInteger(key, "SecLostDevice", 0), 9);
    EXPECT_EQ(store.ReadInteger(key, "PortBaud", 0), 19200);
}

TEST(LineSettingsStore, GlobalSessionSettings) {
    TTempRegistry file;
    TRegistryStore store(file.Path.string());
    TRSSessionSettings s;
    s.LogLoop = true;
    // With nothing stored under RSKey the read returns false.
    EXPECT_FALSE(LineSettingsStore::ReadGlobalSessionSettings(store, s));

    ASSERT_TRUE(store.WriteInteger(LineSettingsStore::RSKey, "StartTimeout", 3));
    ASSERT_TRUE(store.WriteString(LineSettingsStore::RSKey, "SmartPI", ""));
    ASSERT_TRUE(LineSettingsStore::ReadGlobalSessionSettings(store, s));
    // A stored StartTimeout of 3 reads as 4. An empty SmartPI text switches it on. TimeoutConstant
    // reads as 50, and TailInUS is written to the store as 400, although neither was stored.
    EXPECT_EQ(s.StartTimeOut, 4);
    EXPECT_EQ(s.TimeoutConstant, 50);
    EXPECT_TRUE(s.SmartPI);
    EXPECT_TRUE(s.LogLoop); // not a global value: left as it was
    EXPECT_EQ(store.ReadInteger(LineSettingsStore::RSKey, "TailInUS", 0), 400);
}
