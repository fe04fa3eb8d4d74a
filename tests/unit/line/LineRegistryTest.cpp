/*
 * Tests how LineRegistry reads a port's transport settings from a registry store kept in a
 * temporary folder. It covers the work type and serial device of a port, the transport object
 * CreateTransport builds for each work type, and the Ethernet converter list and wait time. The
 * last part checks a TEthernetVelta that reads the store again when it is opened. Values sit under
 * per-port keys below the RS key, and a WORKTYPE on the RS key itself is read as well.
 */
#include "line/LineRegistry.h"

#include "common/Registry.h"
#include "line/ComVelta.h"
#include "line/EthernetVelta.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A UDP port number nobody uses right now.
std::uint16_t FreeUdpPort() {
    // Binding to port 0 on loopback lets the system choose an unused port, getsockname reads the
    // choice back, and close frees it before the number is returned.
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

TEST(LineRegistry, TransportChoiceAndSerialDevice) {
    const TTempFolder temp;
    TRegistryStore store(temp.File("registry.ini"));
    // Nothing stored: serial port on the default device.
    EXPECT_EQ(LineRegistry::ReadWorkType(store, 3), ObmenComPort);
    EXPECT_EQ(LineRegistry::SerialDevicePath(store, 3), "/dev/ttyS2");

    ASSERT_TRUE(
        store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT3", "WORKTYPE", "ObmenEthernet"));
    ASSERT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT4", "DEVICE", "/dev/ttyUSB1"));
    ASSERT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT5", "WORKTYPE", "Something"));
    // Port 4 has only a DEVICE value and port 5 an unrecognised work type; both fall back to the
    // serial port.
    EXPECT_EQ(LineRegistry::ReadWorkType(store, 3), ObmenEthernet);
    EXPECT_EQ(LineRegistry::ReadWorkType(store, 4), ObmenComPort);
    EXPECT_EQ(LineRegistry::ReadWorkType(store, 5), ObmenComPort);
    EXPECT_EQ(LineRegistry::SerialDevicePath(store, 4), "/dev/ttyUSB1");

    // The serial transport takes the device path stored for its own port.
    auto serial = LineRegistry::CreateTransport(ObmenComPort, 4, store);
    ASSERT_NE(dynamic_cast<TComVelta*>(serial.get()), nullptr);
    EXPECT_EQ(static_cast<TComVelta*>(serial.get())->DevicePath(), "/dev/ttyUSB1");
    EXPECT_NE(
        dynamic_cast<TEthernetVelta*>(LineRegistry::CreateTransport(ObmenEthernet, 3, store).get()),
        nullptr);

    // A WORKTYPE on the RS key itself wins over PORT3's own ObmenEthernet. No transport is built
    // for ObmenXMLRPC, so CreateTransport returns null.
    ASSERT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS", "WORKTYPE", "ObmenXMLRPC"));
    EXPECT_EQ(LineRegistry::ReadWorkType(store, 3), ObmenXMLRPC);
    EXPECT_EQ(LineRegistry::CreateTransport(ObmenXMLRPC, 3, store), nullptr);
}

TEST(LineRegistry, EthernetConverters) {
    const TTempFolder temp;
    TRegistryStore store(temp.File("registry.ini"));
    TEthernetConfig empty = LineRegistry::ReadEthernetConfig(store, 2);
    EXPECT_FALSE(empty.WaitTime.has_value());
    EXPECT_TRUE(empty.Converters.empty());

    const std::string key = "SOFTWARE\\KORDO\\VELTA\\RS\\PORT2";
    ASSERT_TRUE(store.WriteInteger(key, "ETHWAITTIME", 150));
    // Only values named IPETHERNET with a number become converters, kept in order; COMMENT is
    // skipped even though it holds an address.
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "IPETHERNET1", "10.0.0.7:4001"));
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "COMMENT", "10.0.0.8:4001"));
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "IPETHERNET2", "10.0.0.9:4002"));
    TEthernetConfig config = LineRegistry::ReadEthernetConfig(store, 2);
    EXPECT_EQ(config.WaitTime, 150);
    EXPECT_EQ(config.Converters, (std::vector<std::string>{"10.0.0.7:4001", "10.0.0.9:4002"}));

    // The converter transport reads the store each time it is opened (a port number of its
    // own, so that no other test's converter traffic is taken).
    TEthernetVelta line(2, LineRegistry::EthernetConfigSource(store));
    ASSERT_TRUE(store.WriteString(key + "\\ETHERNETIP", "IPETHERNET1",
                                  "127.0.0.9:" + std::to_string(FreeUdpPort())));
    ASSERT_TRUE(store.DeleteValue(key + "\\ETHERNETIP", "IPETHERNET2"));
    // Opening reads the changed store: one converter is left after IPETHERNET2 was deleted, its IP
    // is split from the port, and ETHWAITTIME 150 becomes LanTimeOut.
    EXPECT_TRUE(line.CreateFile());
    EXPECT_EQ(line.LanTimeOut(), 150);
    EXPECT_EQ(line.ECS().Converters().size(), 1u);
    EXPECT_EQ(line.ECS().Converters()[0].IP, "127.0.0.9");
    // Closes what CreateFile opened.
    line.ClosePortFileHandle();
}
