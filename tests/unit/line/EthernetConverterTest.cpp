/*
 * Tests for the Ethernet converter pieces. They cover the datagram header of TEthernet_KT50_Pack
 * and parsing of converter address lists in TEthernet_COM_Simulator, including how converters on
 * the same port share a socket. They also cover picking converter settings by name and how a
 * TEthernetVelta port behaves with no converter configured. Every test builds its own objects.
 */
#include "line/EthernetPack.h"
#include "line/EthernetVelta.h"
#include "line/Ethernet_COM_Simulator.h"

#include <gtest/gtest.h>

// Encode writes a five-byte header: the byte checked by IsVersion1, the payload length, the number
// high byte first, and a byte that Decode uses to mark acknowledgements. The payload follows
// unchanged.
TEST(EthernetPack, EncodeAndDecode) {
    std::vector<std::uint8_t> payload{5, 6, 0, 13, 0, 0, 0x67};
    auto datagram = TEthernet_KT50_Pack::Encode(payload, 0x1234);
    EXPECT_EQ(datagram,
              (std::vector<std::uint8_t>{0x10, 7, 0x12, 0x34, 0x10, 5, 6, 0, 13, 0, 0, 0x67}));
    TEthernet_KT50_Pack pack;
    ASSERT_TRUE(TEthernet_KT50_Pack::Decode(datagram, pack));
    EXPECT_EQ(pack.Number, 0x1234);
    EXPECT_TRUE(pack.IsVersion1());
    EXPECT_FALSE(pack.IsAcknowledgement());
    EXPECT_EQ(std::vector<std::uint8_t>(pack.Data.begin(), pack.Data.end()), payload);

    // A length beyond the datagram, or a cut header, is refused rather than read past.
    datagram.pop_back();
    EXPECT_FALSE(TEthernet_KT50_Pack::Decode(datagram, pack));
    EXPECT_FALSE(TEthernet_KT50_Pack::Decode(std::vector<std::uint8_t>{0x10, 0, 0, 0}, pack));
    // A zero-length datagram whose fifth byte is 0x12 decodes as an acknowledgement.
    ASSERT_TRUE(TEthernet_KT50_Pack::Decode(std::vector<std::uint8_t>{0x10, 0, 0, 1, 0x12}, pack));
    EXPECT_TRUE(pack.IsAcknowledgement());
    ASSERT_TRUE(TEthernet_KT50_Pack::Decode(std::vector<std::uint8_t>{0x20, 0, 0, 1, 0x10}, pack));
    EXPECT_FALSE(pack.IsVersion1());
}

TEST(EthernetConverters, AddressLists) {
    TEthernet_COM_Simulator ecs;
    // Entries of 9 characters or fewer are ignored, even when they would parse.
    EXPECT_EQ(ecs.LoadAllIPLongFromStr("192.168.0.5:4001;1.2.3.4:5;;1.2.3.4:56"), 2);
    EXPECT_EQ(ecs.GetIPList(), "192.168.0.5:4001;1.2.3.4:56;");
    EXPECT_EQ(ecs.Converters()[0].IPLong, 0x0500A8C0u); // first group lowest

    // Every entry goes to a fresh simulator so that one result cannot affect the next. A missing
    // port, three or five groups, a group above 255, non-digits, port 0 and a port above 65535 are
    // all refused.
    struct Case {
        const char* Entry;
        bool Added;
    } cases[] = {
        {"10.1.2.3:4001", true},    {"10.1.2.3", false},       {"10.1.2:4001", false},
        {"10.1.2.256:4001", false}, {"10.1.2.x:4001", false},  {"10.1.2.3.4:4001", false},
        {"10.1.2.3:0", false},      {"10.1.2.3:70000", false}, {"10.1.2.3:40a1", false},
    };
    for (const Case& c : cases) {
        TEthernet_COM_Simulator one;
        EXPECT_EQ(one.AddStrAddress(c.Entry), c.Added) << c.Entry;
    }
}

// The two converters on port 4001 share one socket entry and the one on 4002 gets its own. Nothing
// is opened yet, and ClearAdress empties the list.
TEST(EthernetConverters, ConvertersOnOnePortShareASocket) {
    TEthernet_COM_Simulator ecs;
    ecs.LoadAllIPLongFromStr("10.0.0.10:4001;10.0.0.11:4001;10.0.0.12:4002");
    ASSERT_EQ(ecs.Converters().size(), 3u);
    EXPECT_EQ(ecs.Sockets().size(), 2u);
    EXPECT_EQ(ecs.Converters()[0].SocketIndex, ecs.Converters()[1].SocketIndex);
    EXPECT_NE(ecs.Converters()[0].SocketIndex, ecs.Converters()[2].SocketIndex);
    EXPECT_FALSE(ecs.IsAllSocketOpen());
    ecs.ClearAdress();
    EXPECT_EQ(ecs.GetIPList(), "");
}

// Only names that begin with IPETHERNET are taken, in their original order, so OTHER and
// xIPETHERNET2 are skipped.
TEST(EthernetConverters, ConverterValuesAreSelectedByName) {
    auto converters = SelectConverterValues({{"IPETHERNET1", "10.0.0.1:4001"},
                                             {"OTHER", "10.0.0.2:4001"},
                                             {"xIPETHERNET2", "10.0.0.3:4001"}});
    EXPECT_EQ(converters, (std::vector<std::string>{"10.0.0.1:4001", "10.0.0.3:4001"}));
}

// A default config has no converter, so CreateFile fails, the handle stays invalid and exactly one
// log line is written.
TEST(EthernetConverters, NoConverterMeansNotUsable) {
    std::vector<std::string> log;
    TEthernetVelta port(4, TEthernetConfig{});
    port.SetLog([&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(port.CreateFile());
    EXPECT_TRUE(port.IsInvalidHandleValue());
    EXPECT_EQ(log.size(), 1u);
}
