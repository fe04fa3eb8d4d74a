// The simulator as an Ethernet-to-RS-485 converter on loopback UDP.

#include "SimTestClient.h"
#include "SimTestScenario.h"
#include "VeltaSim.h"

#include <gtest/gtest.h>

using Bytes = std::vector<std::uint8_t>;

namespace {

std::unique_ptr<TVeltaSim> StartUdp(TSimScenario scenario, int port = 0) {
    TSimServeOptions options;
    options.FTransport = ST_UDP;
    options.FUdpHost = "127.0.0.2";
    options.FUdpPort = port;
    auto sim = std::make_unique<TVeltaSim>(scenario, options);
    std::string error;
    EXPECT_TRUE(sim->Start(&error)) << error;
    return sim;
}

TSimUdpClient& AsUdp(std::unique_ptr<TSimTestClient>& c) {
    return static_cast<TSimUdpClient&>(*c);
}

TEST(SimUdp, AnswersInConverterDatagramsWithACounterFrom65535) {
    auto sim = StartUdp(SimTestScenario());
    ASSERT_GT(sim->UdpPort(), 0);
    EXPECT_EQ(sim->Endpoint(), "127.0.0.2:" + std::to_string(sim->UdpPort()));
    auto client = TSimTestClient::Udp("127.0.0.2", sim->UdpPort());
    auto& udp = AsUdp(client);

    LineFrames::TRequestInfo info{1, 13, 0, 6};
    std::vector<std::uint16_t> numbers;
    for (int i = 0; i < 2; ++i) {
        udp.WriteRaw(LineFrames::SealRequest(LineFrames::TypeQueryRequest(1), TSessionKeys())
                         .Wire.AsBytes());
        Bytes d = udp.ReadDatagram(5000ms);
        ASSERT_GE(d.size(), 5u);
        EXPECT_EQ(d[0], 0x10);
        EXPECT_EQ(d[4], 0x10);
        ASSERT_EQ(d.size(), 5u + d[1]);
        numbers.push_back(static_cast<std::uint16_t>(d[2] << 8 | d[3]));
        auto check = LineFrames::CheckAnswer(Bytes(d.begin() + 5, d.end()), info);
        EXPECT_EQ(check.Result, LineFrames::AC_OK);
    }
    EXPECT_EQ(numbers, (std::vector<std::uint16_t>{65535, 0}));
    EXPECT_EQ(sim->Counters().FDatagrams, 2u);
}

TEST(SimUdp, MasterAndConverterShareThePortNumber) {
    // The master binds the converter's port number on its own side; the converter listens on
    // a loopback address of its own with the same number.
    auto probe = StartUdp(SimTestScenario());
    int port = probe->UdpPort();
    probe->Stop();
    auto client = TSimTestClient::Udp("127.0.0.2", port, "0.0.0.0", port);
    auto sim = StartUdp(SimTestScenario(), port);
    ASSERT_TRUE(sim->IsRunning());
    EXPECT_EQ(AsUdp(client).LocalPort(), port);
    auto ex = client->Exchange(LineFrames::PollRequest(1));
    EXPECT_TRUE(ex.Ok()) << ex.FCheck.Result;
}

TEST(SimUdp, RequestKindsAndScramblingWorkOverTheConverter) {
    auto sim = StartUdp(SimTestScenario());
    auto client = TSimTestClient::Udp("127.0.0.2", sim->UdpPort());
    ASSERT_TRUE(client->Exchange(LineFrames::SetKeyRequest(1, 33)).Ok());
    client->FKeys.Set(1, 33);
    client->FCodeSession = true;
    auto ex = client->Exchange(LineFrames::BuildRequest(1, TStringBytes{25, 1, 0}));
    ASSERT_TRUE(ex.Ok());
    EXPECT_EQ(ex.Payload(), (Bytes{0x1A, 1, 0x10, 0x02}));
    EXPECT_EQ(sim->Counters().FScrambled, 1u);
}

TEST(SimUdp, AcknowledgementsAndForeignDatagrams) {
    TSimScenario s = SimTestScenario();
    s.FUdp.FAck = true;
    auto sim = StartUdp(s);
    auto client = TSimTestClient::Udp("127.0.0.2", sim->UdpPort());
    auto& udp = AsUdp(client);
    udp.FNumber = 0x1234;
    auto ex = client->Exchange(LineFrames::TypeQueryRequest(6));
    EXPECT_TRUE(ex.Ok());
    ASSERT_EQ(udp.FAcks.size(), 1u);
    EXPECT_EQ(udp.FAcks[0], (Bytes{0x10, 0, 0x12, 0x34, 0x12}));

    // The converter ignores datagrams of another version, acknowledgements and short ones.
    auto wire =
        LineFrames::SealRequest(LineFrames::TypeQueryRequest(6), TSessionKeys()).Wire.AsBytes();
    Bytes wrongVersion{0x20, static_cast<std::uint8_t>(wire.size()), 0, 1, 0x10};
    wrongVersion.insert(wrongVersion.end(), wire.begin(), wire.end());
    Bytes ack{0x10, 0, 0, 2, 0x12};
    Bytes truncated{0x10, 40, 0, 3, 0x10, 1, 2};
    for (const Bytes& d : {wrongVersion, ack, truncated})
        udp.SendDatagram(d);
    EXPECT_TRUE(udp.ReadDatagram(300ms).empty());
    EXPECT_TRUE(
        sim->WaitFor([](const TSimCounters& c) { return c.FDatagramsIgnored == 3; }, 5000ms));
    EXPECT_EQ(sim->Counters().FByCommand[13], 1u);
}

} // namespace
