// The Ethernet converter transport against converter peers on loopback addresses of their
// own (127.0.0.2, 127.0.0.3) that share the UDP port number with the transport.
#include "line/EthernetVelta.h"

#include "LinePeers.h"
#include "line/EthernetPack.h"
#include "line/LineExchange.h"
#include "line/LineFrames.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A port number the system considers free on the loopback addresses.
std::uint16_t FreeUdpPort() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

TEthernetConfig Converters(std::vector<std::string> list, int waitTime = 2000) {
    TEthernetConfig config;
    config.WaitTime = waitTime;
    config.Converters = std::move(list);
    return config;
}

TBytes Payload(const TBytes& datagram) {
    return TBytes(datagram.begin() + TEthernet_KT50_Pack::HeaderSize, datagram.end());
}

} // namespace

TEST(EthernetVelta, FramesGoOutWithTheCounterFrom65535AndAnswersComeBack) {
    const std::uint16_t port = FreeUdpPort();
    TUdpPeer converter("127.0.0.2", port);
    ASSERT_TRUE(converter.IsOpen());
    TEthernetVelta line(1, Converters({"127.0.0.2:" + std::to_string(port)}));
    ASSERT_TRUE(line.CreateFile());
    EXPECT_FALSE(line.IsInvalidHandleValue());
    EXPECT_EQ(line.LanTimeOut(), 2000);

    TSessionKeys keys;
    std::thread device([&] {
        for (int i = 0; i < 2; ++i) {
            TBytes datagram;
            std::string from;
            std::uint16_t fromPort = 0;
            if (!converter.Receive(datagram, from, fromPort)) {
                return;
            }
            auto request = DeviceFrames::CheckRequest(Payload(datagram), keys);
            // The converter first acknowledges, then relays the device's answer.
            converter.SendTo(KT50Pack({}, datagram[2] << 8 | datagram[3], 0x10, 0x12), from,
                             fromPort);
            TBytes answer =
                DeviceFrames::BuildAnswer(request.Address, TStringBytes{0, 14, 110}).AsBytes();
            converter.SendTo(KT50Pack(answer, 7), from, fromPort);
        }
    });
    std::vector<std::uint16_t> numbers;
    for (int i = 0; i < 2; ++i) {
        auto sealed = LineFrames::SealRequest(LineFrames::TypeQueryRequest(9), keys);
        line.SetCommTimeOuts(LineExchange::RequestTimeouts({}, 13, false, false, 3000));
        LineExchange::TRawAnswer raw;
        ASSERT_EQ(LineExchange::Exchange(line, sealed.Wire, true, {}, raw), LineExchange::EX_OK);
        auto check = LineFrames::CheckAnswer(raw.View(), sealed.Info);
        ASSERT_EQ(check.Result, LineFrames::AC_OK);
        EXPECT_EQ(LineFrames::ParseTypeAnswer(check.Answer).Type, 14);
        numbers.push_back(static_cast<std::uint16_t>(line.ECS().Number() - 1));
    }
    device.join();
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{65535, 0}));
    EXPECT_EQ(line.ECS().DroppedCount(), 2); // the two acknowledgements
}

TEST(EthernetVelta, DatagramLayoutAndLocalPort) {
    const std::uint16_t port = FreeUdpPort();
    TUdpPeer converter("127.0.0.2", port);
    TEthernetVelta line(1, Converters({"127.0.0.2:" + std::to_string(port)}));
    ASSERT_TRUE(line.CreateFile());
    TSessionKeys keys;
    auto sealed = LineFrames::SealRequest(LineFrames::TypeQueryRequest(5), keys);
    std::size_t written = 0;
    line.WriteFile(sealed.Wire.data(), sealed.Wire.Size(), written);
    ASSERT_TRUE(line.Send());
    TBytes datagram;
    std::string from;
    std::uint16_t fromPort = 0;
    ASSERT_TRUE(converter.Receive(datagram, from, fromPort));
    EXPECT_EQ(datagram, (TBytes{0x10, 7, 0xFF, 0xFF, 0x10, 5, 6, 0, 13, 0, 0, 0x67}));
    EXPECT_EQ(fromPort, port); // the transport sends from the converter's own port number
}

TEST(EthernetVelta, WrongVersionAcknowledgementsAndStrangersAreDropped) {
    const std::uint16_t port = FreeUdpPort();
    TUdpPeer converter("127.0.0.2", port);
    TUdpPeer stranger("127.0.0.3", port);
    ASSERT_TRUE(stranger.IsOpen());
    // Two converters on the port: the socket takes every sender and sorts them itself (a
    // socket for one converter is connected to it, and the system keeps strangers away).
    // The second one stays silent.
    TUdpPeer silent("127.0.0.4", port);
    ASSERT_TRUE(silent.IsOpen());
    TEthernetVelta line(
        1, Converters({"127.0.0.2:" + std::to_string(port), "127.0.0.4:" + std::to_string(port)}));
    ASSERT_TRUE(line.CreateFile());

    TBytes frame = DeviceFrames::BuildAnswer(5, TStringBytes{2, 0, 0}).AsBytes();
    TBytes datagram;
    std::string from;
    std::uint16_t fromPort = 0;
    std::thread device([&] {
        if (!converter.Receive(datagram, from, fromPort)) {
            return;
        }
        converter.SendTo(KT50Pack(frame, 1, 0x20), from, fromPort);       // version 2
        converter.SendTo(KT50Pack(frame, 1, 0x10, 0x12), from, fromPort); // acknowledgement
        converter.SendTo({0x10, 40, 0, 1, 0x10, 5}, from, fromPort);      // cut short
        stranger.SendTo(KT50Pack(frame, 1), from, fromPort);              // not configured
        std::this_thread::sleep_for(50ms);
        converter.SendTo(KT50Pack(TBytes{1, 2, 3, 4, 5, 6}, 1), from, fromPort);
    });
    std::size_t written = 0;
    std::uint8_t poll[] = {5, 6, 0, 1, 0, 1, 0};
    line.WriteFile(poll, sizeof poll, written);
    line.SetCommTimeOuts(TCommTimeouts{0, 0, 5000, 0, 0});
    ASSERT_TRUE(line.Send());
    ASSERT_TRUE(line.Recv());
    device.join();
    std::uint8_t got[16];
    std::size_t read = 0;
    line.ReadFile(got, sizeof got, read);
    EXPECT_EQ(TBytes(got, got + read), (TBytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(line.ECS().DroppedCount(), 4);
}

TEST(EthernetVelta, NoAnswerGivesAnEmptyRead) {
    const std::uint16_t port = FreeUdpPort();
    TUdpPeer converter("127.0.0.2", port);
    TEthernetVelta line(1, Converters({"127.0.0.2:" + std::to_string(port)}, 0));
    ASSERT_TRUE(line.CreateFile());
    line.SetCommTimeOuts(TCommTimeouts{0, 0, 100, 0, 0});
    EXPECT_EQ(line.ECS().GetWaitTime(), 100);
    TSessionKeys keys;
    LineExchange::TRawAnswer raw;
    EXPECT_EQ(LineExchange::Exchange(line,
                                     LineFrames::SealRequest(LineFrames::PollRequest(3), keys).Wire,
                                     true, {}, raw),
              LineExchange::EX_OK);
    EXPECT_EQ(raw.Size, 0u);
}

TEST(EthernetVelta, TwoConvertersOnOnePortBothGetTheFrame) {
    const std::uint16_t port = FreeUdpPort();
    TUdpPeer first("127.0.0.2", port), second("127.0.0.3", port);
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    const std::string p = std::to_string(port);
    TEthernetVelta line(1, Converters({"127.0.0.2:" + p, "127.0.0.3:" + p}));
    ASSERT_TRUE(line.CreateFile());
    EXPECT_EQ(line.ECS().Sockets().size(), 1u);
    std::uint8_t poll[] = {5, 6, 0, 1, 0, 1, 0};
    std::size_t written = 0;
    line.WriteFile(poll, sizeof poll, written);
    ASSERT_TRUE(line.Send());
    TBytes a, b;
    std::string from;
    std::uint16_t fromPort = 0;
    ASSERT_TRUE(first.Receive(a, from, fromPort));
    ASSERT_TRUE(second.Receive(b, from, fromPort));
    EXPECT_EQ(Payload(a), TBytes(poll, poll + 7));
    EXPECT_EQ(Payload(b), TBytes(poll, poll + 7));
    // One counter value per datagram.
    EXPECT_EQ((a[2] << 8 | a[3]), 65535);
    EXPECT_EQ((b[2] << 8 | b[3]), 0);
}
