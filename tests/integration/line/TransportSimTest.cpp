// Both transports against the device simulator: a pseudo-terminal line and a converter on a
// loopback address of its own.
#include "SimScenarioJson.h"
#include "VeltaSim.h"
#include "line/ComVelta.h"
#include "line/EthernetVelta.h"
#include "line/LineExchange.h"
#include "line/LineFrames.h"
#include "support/SimScenarios.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using namespace LineFrames;

namespace {

// Builds a scenario with one simulated device. TalkToDevice expects it at address 3 answering type
// 4 and version 110, so these three numbers change together.
TSimScenario OneDevice() {
    TSimScenario scenario;
    scenario.FName = "transport test";
    scenario.FDevices.push_back(SimDevice(3, 4, 110));
    return scenario;
}

// One request through a transport the session's way; the checked answer.
TAnswerCheck Ask(TCommVeltaAbstract& port, TStringBytes request, const TSessionKeys& keys,
                 bool scramble = false) {
    if (scramble) {
        // Never the key itself: that key byte would give a mask of 0, a body in clear.
        std::uint8_t keyByte = RandomKeyByte();
        while (keyByte == keys.KeyByte(request[1])) {
            keyByte = RandomKeyByte();
        }
        // Scrambling comes before SealRequest, so the wire bytes and sealed.Info are both built
        // from the scrambled request.
        CryptString(request, keys, true, keyByte);
    }
    TSealedRequest sealed = SealRequest(request, keys);
    // Timeouts are set for each request from the sealed command, so every command gets the wait
    // that RequestTimeouts gives it.
    port.SetCommTimeOuts(LineExchange::RequestTimeouts({}, sealed.Info.Command, false, true, 2000));
    LineExchange::TRawAnswer raw;
    TAnswerCheck check;
    // When the exchange fails, the default TAnswerCheck is returned and CheckAnswer never runs.
    if (LineExchange::Exchange(port, sealed.Wire, true, {}, raw) != LineExchange::EX_OK) {
        return check;
    }
    // The answer is judged against the Info recorded when sealing, not against the request bytes.
    return CheckAnswer(raw.View(), sealed.Info);
}

// Identify, negotiate a key, then talk scrambled: what a session does with a new device.
void TalkToDevice(TCommVeltaAbstract& port, TVeltaSim& sim) {
    TSessionKeys keys;
    // Keys are still empty here, so the first type query goes in clear.
    TAnswerCheck type = Ask(port, TypeQueryRequest(3), keys);
    ASSERT_EQ(type.Result, AC_OK);
    TDeviceIdent ident = ParseTypeAnswer(type.Answer);
    EXPECT_EQ(ident.Type, 4);
    EXPECT_EQ(ident.Version, 110);

    const std::uint8_t key = RandomSessionKey();
    TAnswerCheck confirm = Ask(port, SetKeyRequest(3, key), keys);
    ASSERT_EQ(confirm.Result, AC_OK);
    ASSERT_TRUE(IsKeyConfirmed(confirm.Answer, key));
    // The key is stored only after the device confirms it, so the set-key exchange itself still
    // travels under the empty keys.
    keys.Set(3, key);

    TAnswerCheck scrambled = Ask(port, TypeQueryRequest(3), keys, true);
    ASSERT_EQ(scrambled.Result, AC_OK);
    EXPECT_EQ(ParseTypeAnswer(scrambled.Answer).Type, 4);
    TAnswerCheck poll = Ask(port, PollRequest(3), keys, true);
    ASSERT_EQ(poll.Result, AC_OK);
    // A poll may answer either "no event" or any event code. Both are accepted.
    EXPECT_TRUE(AnswerCode(poll.Answer) == LC_NO_EVENT ||
                CommandTable::IsEventAnswer(AnswerCode(poll.Answer)));

    // Two type queries (one clear, one scrambled) and one set-key are expected. FScrambled is 2
    // because the scrambled type query and the poll both went scrambled.
    TSimCounters counters = sim.Counters();
    EXPECT_EQ(counters.FByCommand[LC_TYPE_QUERY], 2u);
    EXPECT_EQ(counters.FByCommand[LC_SET_KEY], 1u);
    EXPECT_EQ(counters.FScrambled, 2u);
    EXPECT_EQ(counters.FBadFrames, 0u);
}

} // namespace

TEST(TransportWithSimulator, SerialLineOverPseudoTerminal) {
    TVeltaSim sim(OneDevice());
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    // The port opens the simulator's pseudo-terminal by its slave path, so the simulator must be
    // started before the path is read.
    TComVelta port(1, sim.SlavePath());
    TPortDC dc;
    ASSERT_TRUE(LineExchange::OpenSerial(port, dc, 9600, {}));
    TalkToDevice(port, sim);
}

TEST(TransportWithSimulator, EthernetConverterOnItsOwnLoopbackAddress) {
    TSimScenario scenario = OneDevice();
    scenario.FUdp.FAck = true; // the converter acknowledges every datagram first
    TSimServeOptions options;
    options.FTransport = ST_UDP;
    options.FUdpHost = "127.0.0.2";
    options.FUdpPort = 0; // the simulator takes a free port itself: no window for another test
    TVeltaSim sim(scenario, options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    TEthernetConfig config;
    // WaitTime is 0, as it is for both lines in the shared-port test.
    config.WaitTime = 0;
    config.Converters = {sim.Endpoint()};
    TEthernetVelta port(1, config);
    ASSERT_TRUE(port.CreateFile());
    TalkToDevice(port, sim);
    // Four datagrams, one for each Ask in TalkToDevice.
    EXPECT_EQ(sim.Counters().FDatagrams, 4u);
    EXPECT_EQ(port.ECS().DroppedCount(), 4); // one acknowledgement per request
}

TEST(TransportWithSimulator, FaultsAreCaughtByTheAnswerCheck) {
    // Each case gives one fault a share of 1 and the others 0, so every answer carries that fault
    // and the first check must report it.
    struct Case {
        const char* Name;
        TSimFaultShares Faults;
        EAnswerCheck Expected;
    } cases[] = {
        {"corrupt CRC", {0, 1, 0, 0}, AC_CRC},
        {"wrong address", {0, 0, 1, 0}, AC_ADDRESS},
        {"unexpected code", {0, 0, 0, 1}, AC_CODE},
        {"dropped", {1, 0, 0, 0}, AC_LENGTH},
    };
    // Each case gets a fresh simulator and port, so a fault set for one case never reaches the
    // next.
    for (const Case& c : cases) {
        TSimScenario scenario = OneDevice();
        scenario.FFaults = c.Faults;
        TVeltaSim sim(scenario);
        ASSERT_TRUE(sim.Start()) << c.Name;
        TComVelta port(1, sim.SlavePath());
        TPortDC dc;
        ASSERT_TRUE(LineExchange::OpenSerial(port, dc, 9600, {})) << c.Name;
        TSessionKeys keys;
        // Empty keys send the type query in clear, so only the injected fault can make the check
        // fail.
        EXPECT_EQ(Ask(port, TypeQueryRequest(3), keys).Result, c.Expected) << c.Name;
    }
}

TEST(TransportWithSimulator, SimulatorThatStopsLeavesAnInvalidPort) {
    auto sim = std::make_unique<TVeltaSim>(OneDevice());
    ASSERT_TRUE(sim->Start());
    TComVelta port(1, sim->SlavePath());
    TPortDC dc;
    ASSERT_TRUE(LineExchange::OpenSerial(port, dc, 9600, {}));
    TSessionKeys keys;
    ASSERT_EQ(Ask(port, TypeQueryRequest(3), keys).Result, AC_OK);
    // Stopped, not destroyed: the simulator keeps the old number reserved, so the reopen
    // below cannot reach another test's pseudo-terminal.
    sim->Stop();
    // The result of this Ask is ignored. What is checked is that the exchange left the port handle
    // invalid.
    Ask(port, TypeQueryRequest(3), keys);
    EXPECT_TRUE(port.IsInvalidHandleValue());
    // Reopening fails because the slave path no longer exists, which the ENOENT check below
    // confirms.
    EXPECT_FALSE(LineExchange::OpenSerial(port, dc, 9600, {}));
    EXPECT_EQ(port.LastError(), ENOENT);
}

// Two lines whose converters listen on the same UDP port number (the usual factory
// setting) at different addresses: each line hears its own converter.
TEST(TransportWithSimulator, TwoConvertersOnTheSamePortNumberServeTheirOwnLines) {
    // Starts a UDP simulator on the given host and port. Its one device gets the given type, so
    // each line's answers can be told apart.
    auto start = [](const std::string& host, int port, int type) {
        TSimScenario scenario = OneDevice();
        scenario.FDevices[0].FType = type;
        TSimServeOptions options;
        options.FTransport = ST_UDP;
        options.FUdpHost = host;
        options.FUdpPort = port;
        auto sim = std::make_unique<TVeltaSim>(scenario, options);
        std::string error;
        EXPECT_TRUE(sim->Start(&error)) << error;
        return sim;
    };
    auto first = start("127.0.0.2", 0, 4);
    // The second simulator binds the port number the first one picked, on another loopback
    // address.
    auto second = start("127.0.0.3", first->UdpPort(), 5);
    ASSERT_EQ(first->UdpPort(), second->UdpPort());
    auto line = [](TVeltaSim& sim, int number) {
        TEthernetConfig config;
        config.WaitTime = 0;
        config.Converters = {sim.Endpoint()};
        return std::make_unique<TEthernetVelta>(number, config);
    };
    auto line1 = line(*first, 1);
    auto line2 = line(*second, 2);
    ASSERT_TRUE(line1->CreateFile());
    ASSERT_TRUE(line2->CreateFile());
    TSessionKeys keys;
    // Alternating the two lines over five rounds shows that no answer reaches the wrong line. Each
    // must keep its own device type.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const TAnswerCheck one = Ask(*line1, TypeQueryRequest(3), keys);
        const TAnswerCheck two = Ask(*line2, TypeQueryRequest(3), keys);
        ASSERT_EQ(one.Result, AC_OK);
        ASSERT_EQ(two.Result, AC_OK);
        EXPECT_EQ(ParseTypeAnswer(one.Answer).Type, 4);
        EXPECT_EQ(ParseTypeAnswer(two.Answer).Type, 5);
    }
    // These scenarios leave FUdp.FAck unset, so no acknowledgement datagrams arrive and none are
    // dropped.
    EXPECT_EQ(line1->ECS().DroppedCount(), 0);
    EXPECT_EQ(line2->ECS().DroppedCount(), 0);
}
