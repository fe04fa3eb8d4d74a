// TfrRPC against velta-sim's core mode on loopback: the session with the core, packets and
// their answers in both forms, the packet numbers, the core's faults, answers that are not
// whole, the latency in the log, OnState, a core on another address, a callback the core
// cannot reach, and a stranger's callback that must not be heard.

#include "SimCore.h"
#include "common/ProgramFolders.h"
#include "line/xmlrpc/RpcAddress.h"
#include "line/xmlrpc/frRPC.h"
#include "support/FileContent.h"
#include "support/NonLoopbackAddress.h"
#include "support/SimScenarios.h"
#include "support/TempFolder.h"
#include "support/TempRegistry.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TStringBytes TypeQuery(std::uint8_t address) {
    return {address, 6, 0, 13, 0, 0};
}

// Posts an XML-RPC call from the given source address; true when the server answered
// with something that is not a fault.
bool PostFrom(const char* source, int port, const std::string& body) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        ADD_FAILURE() << "cannot reach the callback server from " << source;
        return false;
    }
    const std::string request = "POST /RPC2 HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: text/xml\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return reply.find("200 OK") != std::string::npos && reply.find("<fault>") == std::string::npos;
}

std::string OnDataCall(const std::string& mac, const std::string& data) {
    return "<?xml version=\"1.0\"?><methodCall><methodName>OnData</methodName><params>"
           "<param><value><string>" +
           mac + "</string></value></param><param><value><string>" + data +
           "</string></value></param></params></methodCall>";
}

// The service's log and what was written to it since the object was made.
class TRpcLogTail {
public:
    TRpcLogTail() : FFrom(Text().size()) {}
    std::string Since() const { return Text().substr(FFrom); }

private:
    static std::string Text() {
        const auto path =
            std::filesystem::path(TProgramFolders::Instance().LogFolder()) / "logvelta21.txt";
        return std::filesystem::exists(path) ? ReadWholeFile(path) : std::string();
    }
    std::size_t FFrom;
};

class FrameOverCore : public ::testing::Test {
protected:
    // The session log is read back: it is this process's own, not one that the tests run
    // beside it write into too. The program folders are resolved once per process, so the
    // home stays until the process ends.
    static void SetUpTestSuite() {
        static const TTempFolder home;
        setenv("ZONARI_HOME", home.Path().c_str(), 1);
    }
    void SetUp() override {
        UseTemporaryRegistry();
        core = std::make_unique<TSimCore>(
            FastSimLine({SimDevice(3, 0, 120), SimDevice(5, 1, 110)}, "core test"));
        std::string error;
        ASSERT_TRUE(core->Start("127.0.0.1", 0, &error)) << error;
        frame.SetDriverIP("127.0.0.1", 0, "127.0.0.1", core->Port());
    }
    void Open(const std::string& mac) {
        ASSERT_EQ(frame.InitXRSession(), 1) << frame.ErrMsg();
        frame.CurrentMAC = mac;
        frame.RetranslatorMode = mac.empty();
    }

    std::unique_ptr<TSimCore> core;
    TfrRPC frame;
};

TEST_F(FrameOverCore, RetranslatorFormReachesEveryDeviceByAddress) {
    Open("");
    EXPECT_EQ(core->Subscribers(), 1u);
    EXPECT_FALSE(frame.Cert().empty());
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(5)));
    // Address, L, code 0, type 1, version 110 (two bytes): the line frame without checksum.
    EXPECT_EQ(frame.StrBuf().AsBytes(), (std::vector<std::uint8_t>{5, 6, 0, 1, 110, 0}));
    EXPECT_EQ(frame.Number(), 1);
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(3)));
    EXPECT_EQ(frame.StrBuf().AsBytes(), (std::vector<std::uint8_t>{3, 6, 0, 0, 120, 0}));
    EXPECT_EQ(frame.Number(), 2);
    // Nobody at 9: the core reports a silent line at once; the packet is spent.
    EXPECT_TRUE(frame.SendRmtCmd(TypeQuery(9)));
    EXPECT_FALSE(frame.Buf());
    EXPECT_EQ(frame.Number(), 3);
    EXPECT_EQ(frame.CloseXRSession(), 0);
    EXPECT_EQ(core->Subscribers(), 0u);
    EXPECT_FALSE(frame.InitXRRes());
}

TEST_F(FrameOverCore, NormalFormAnswersAsAddressOne) {
    Open(TSimCore::MacOf(5));
    std::vector<TMACData> reports;
    frame.OnLineDevices = [&](const TMACData& d) { reports.push_back(d); };
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(5)));
    EXPECT_EQ(frame.StrBuf().AsBytes(), (std::vector<std::uint8_t>{1, 6, 0, 1, 110, 0}));
    ASSERT_EQ(reports.size(), 1u); // the type answer names the device
    EXPECT_EQ(reports[0].MAC, TSimCore::MacOf(5));
    EXPECT_EQ(reports[0].VersionStr, "1 110");
    EXPECT_EQ(reports[0].TypeStr, 0u);
    EXPECT_TRUE(frame.CheckConnected(TSimCore::MacOf(5)));
    EXPECT_FALSE(frame.CheckConnected(TSimCore::MacOf(7)));
}

TEST_F(FrameOverCore, OpeningTwiceKeepsTheSession) {
    Open("");
    const std::string cert = frame.Cert();
    EXPECT_EQ(frame.InitXRSession(), 0);
    EXPECT_TRUE(frame.InitXRRes());
    EXPECT_EQ(frame.Cert(), cert);
    EXPECT_EQ(core->Subscribers(), 1u);
    // Closed and opened again: a new subscription, numbers from 0.
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(3)));
    EXPECT_EQ(frame.CloseXRSession(), 0);
    Open("");
    EXPECT_NE(frame.Cert(), cert);
    EXPECT_EQ(frame.Number(), 0);
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(3)));
    EXPECT_EQ(frame.StrBuf()[1], 3);
}

TEST_F(FrameOverCore, AnUnansweredOrWronglyNumberedPacketGivesNoAnswer) {
    Open("");
    core->SetFaults({.WrongNumber = 1});
    // An answer with another number is not this packet's: it is dropped and the wait runs
    // out. The packet's number is spent all the same.
    EXPECT_FALSE(frame.SendRmtCmd(TypeQuery(3)));
    EXPECT_EQ(core->Counters().WrongNumber, 1u);
    EXPECT_FALSE(frame.Buf());
    EXPECT_EQ(frame.Number(), 1);
    EXPECT_FALSE(frame.LineBusy());

    core->SetFaults({.NoAnswer = 1});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(frame.SendRmtCmd(TypeQuery(3)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms); // the answer wait
    EXPECT_TRUE(frame.LastPacketSent());
    EXPECT_FALSE(frame.Buf());
    EXPECT_FALSE(frame.LineBusy());

    core->SetFaults({});
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(5)));
    EXPECT_EQ(frame.StrBuf()[1], 5);
    // Every packet went out under a number of its own.
    EXPECT_EQ(frame.Number(), 3);
    EXPECT_EQ(core->Counters().Packets, 3u);
    EXPECT_EQ(core->Counters().ReusedNumbers, 0u);
}

TEST_F(FrameOverCore, ACutAnswerIsNotTakenForTheDevicesOwn) {
    Open("");
    // The answer lost its last byte on the way: not taken, the wait runs out.
    core->SetFaults({.Cut = 1});
    EXPECT_FALSE(frame.SendRmtCmd(TypeQuery(5)));
    EXPECT_EQ(core->Counters().Cut, 1u);
    EXPECT_FALSE(frame.Buf());
    core->SetFaults({});
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(5)));
    EXPECT_EQ(frame.StrBuf().AsBytes(), (std::vector<std::uint8_t>{5, 6, 0, 1, 110, 0}));
    EXPECT_EQ(core->Counters().ReusedNumbers, 0u);
}

TEST_F(FrameOverCore, APacketNotWholeLeavesTheNumberToItsOwnAnswer) {
    Open("");
    core->SetFaults({.NoAnswer = 1});
    std::thread sender([&] { EXPECT_TRUE(frame.SendRmtCmd(TypeQuery(3))); });
    ASSERT_TRUE(core->WaitFor([](const TSimCoreCounters& c) { return c.Packets == 1; }, 10s));
    const int port = frame.CallbackPort();
    // Packet 0 from device 3: ADC 10000 (10 27) cut to its first byte, a retranslator packet
    // shorter than its form, a length byte below its form: none of them is the answer...
    for (const char* cut : {"0D0700000300000000000610", "080700000300000000", "030300000610"}) {
        SCOPED_TRACE(cut);
        EXPECT_TRUE(PostFrom("127.0.0.1", port, OnDataCall("x", cut)));
        EXPECT_TRUE(frame.LineBusy());
        EXPECT_FALSE(frame.Buf());
    }
    // ...and the whole one that follows still is.
    EXPECT_TRUE(PostFrom("127.0.0.1", port, OnDataCall("x", "0D070000030000000000061027")));
    sender.join();
    EXPECT_EQ(frame.StrBuf().AsBytes(), (std::vector<std::uint8_t>{3, 5, 6, 0x10, 0x27}));
    EXPECT_EQ(frame.Number(), 1);
}

TEST_F(FrameOverCore, TheReceiveLogLineGivesTheAnswersLatency) {
    Open("");
    const TRpcLogTail log;
    // The core answers each packet 300 ms after it took it.
    core->SetFaults({.Delayed = 1, .DelayMs = 300});
    for (std::uint8_t address : {5, 3}) {
        ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(address)));
    }
    const std::string text = log.Since();
    const std::regex receive(R"(Receive, MAC=[^ ]* Data=[0-9A-F]+  S, mS::(-?\d+):(-?\d+))");
    int lines = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), receive);
         it != std::sregex_iterator(); ++it, ++lines) {
        const long long ms = std::stoll((*it)[1]) * 1000 + std::stoll((*it)[2]);
        EXPECT_GE(ms, 300) << it->str();
        EXPECT_LT(ms, 2000) << it->str(); // within the answer wait
    }
    EXPECT_EQ(lines, 2) << text;
}

TEST_F(FrameOverCore, ACallbackTheCoreCannotReachIsToldOnce) {
    // The core on 127.0.0.2 sees us at 127.0.0.1, where nothing listens: we listen on
    // 127.0.0.3.
    core = std::make_unique<TSimCore>(FastSimLine({SimDevice(3, 0, 120)}, "unreachable test"));
    std::string error;
    ASSERT_TRUE(core->Start("127.0.0.2", 0, &error)) << error;
    frame.SetDriverIP("127.0.0.3", 0, "127.0.0.2", core->Port());
    std::vector<std::string> notices;
    frame.OnNotice = [&](const std::string& text) { notices.push_back(text); };
    const TRpcLogTail log;
    Open("");
    for (int i = 0; i < TfrRPC::UnreachableAfter + 1; ++i) {
        EXPECT_FALSE(frame.SendRmtCmd(TypeQuery(3)));
        EXPECT_EQ(notices.size(), i + 1 < TfrRPC::UnreachableAfter ? 0u : 1u) << i;
    }
    EXPECT_GE(core->Counters().CallbackFailed, 1u);
    ASSERT_EQ(notices.size(), 1u);
    const std::string callback = "127.0.0.3:" + std::to_string(frame.CallbackPort());
    EXPECT_NE(notices[0].find("callback " + callback + " is probably unreachable"),
              std::string::npos)
        << notices[0];
    EXPECT_NE(log.Since().find(notices[0]), std::string::npos);
}

TEST_F(FrameOverCore, ALateAnswerIsNotTakenForTheNextOne) {
    Open("");
    core->SetFaults({.Delayed = 1, .DelayMs = 4000});
    EXPECT_FALSE(frame.SendRmtCmd(TypeQuery(3)));
    core->SetFaults({});
    // The late answer from 3 arrives while the question to 5 waits: only 5's counts.
    ASSERT_TRUE(frame.SendRmtCmd(TypeQuery(5)));
    EXPECT_EQ(frame.StrBuf()[1], 5);
    ASSERT_TRUE(core->WaitFor([](const TSimCoreCounters& c) { return c.Answered >= 2; }, 10s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(frame.StrBuf()[1], 5);
}

TEST_F(FrameOverCore, AStrangersOnDataIsRefused) {
    Open("");
    const int port = frame.CallbackPort();
    ASSERT_GT(port, 0);
    // In flight: a packet whose answer the core never sends.
    core->SetFaults({.NoAnswer = 1});
    std::thread sender([&] { frame.SendRmtCmd(TypeQuery(3)); });
    EXPECT_TRUE(core->WaitFor([](const TSimCoreCounters& c) { return c.Packets == 1; }, 10s));
    // One packet in flight at a time: a second one is refused without being sent.
    const auto packets = core->Counters().Packets;
    EXPECT_FALSE(frame.SendRmtCmd(TypeQuery(5)));
    EXPECT_EQ(core->Counters().Packets, packets);
    // A forged answer for packet 0 from another address is not heard...
    EXPECT_FALSE(PostFrom("127.0.0.2", port, OnDataCall("x", "0C0700000300000000000000")));
    EXPECT_TRUE(frame.LineBusy());
    EXPECT_FALSE(frame.Buf());
    // ...while the same call from the core's own address is.
    EXPECT_TRUE(PostFrom("127.0.0.1", port, OnDataCall("x", "0C0700000300000000000000")));
    sender.join();
    EXPECT_EQ(frame.StrBuf().AsBytes(), (std::vector<std::uint8_t>{3, 4, 0, 0}));
}

// A core on another address: with no callback host given, we listen where the core sees
// us, and the core's calls are heard.
TEST_F(FrameOverCore, ACoreOnAnotherAddressIsHeardWithoutACallbackHost) {
    std::vector<std::string> hosts = {"127.0.0.2"};
    if (const std::string other = NonLoopbackAddress(); !other.empty()) {
        hosts.push_back(other);
    }
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        TSimCore other(FastSimLine({SimDevice(5, 1, 110)}, "other address test"));
        std::string error;
        ASSERT_TRUE(other.Start(host, 0, &error)) << error;
        TfrRPC remote;
        std::vector<std::string> notices;
        remote.OnNotice = [&](const std::string& text) { notices.push_back(text); };
        remote.SetDriverIP("", 0, host, other.Port());
        ASSERT_EQ(remote.InitXRSession(), 1) << remote.ErrMsg();
        remote.RetranslatorMode = true;
        EXPECT_EQ(remote.CallbackHost(), RpcAddress::LocalAddressToward(host, other.Port(), error));
        ASSERT_TRUE(remote.SendRmtCmd(TypeQuery(5)));
        EXPECT_EQ(remote.StrBuf().AsBytes(), (std::vector<std::uint8_t>{5, 6, 0, 1, 110, 0}));
        // A silent address is answered at once: the callback works, nothing to tell.
        for (int i = 0; i < TfrRPC::UnreachableAfter; ++i) {
            EXPECT_TRUE(remote.SendRmtCmd(TypeQuery(9)));
        }
        EXPECT_TRUE(notices.empty());
        EXPECT_EQ(other.Counters().CallbackFailed, 0u);
        EXPECT_EQ(remote.CloseXRSession(), 0);
    }
}

TEST_F(FrameOverCore, OnStateReachesItsHandler) {
    Open("");
    std::vector<std::string> seen;
    frame.OnDeviceStateChange = [&](int state, int line, const std::string& a, const std::string& b,
                                    const std::string& c, const std::string& d) {
        seen.push_back(std::to_string(state) + "/" + std::to_string(line) + "/" + a + "/" + b +
                       "/" + c + "/" + d);
    };
    ASSERT_TRUE(core->SendState(4, 2, {"first", "second", "third"}));
    ASSERT_TRUE(core->WaitFor([](const TSimCoreCounters& c) { return c.StateCalls >= 1; }, 10s));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "4/2/first/second//");
}

TEST_F(FrameOverCore, AMissingCoreLeavesTheSessionClosed) {
    core->Stop();
    EXPECT_EQ(frame.InitXRSession(), 0);
    EXPECT_FALSE(frame.InitXRRes());
    EXPECT_TRUE(frame.Error());
    EXPECT_FALSE(frame.SendRmtCmd(TypeQuery(3)));
}

TEST_F(FrameOverCore, LineAndDeviceCalls) {
    Open("");
    std::vector<int> states;
    TLineData listed;
    frame.OnLineChange = [&](int state, const TLineData& line) {
        states.push_back(state);
        if (state == TfrRPC::LC_LISTED) {
            listed = line;
        }
    };
    std::vector<TMACData> devices;
    frame.OnLineDevices = [&](const TMACData& d) { devices.push_back(d); };
    EXPECT_EQ(frame.GetLinesList(), 1);
    EXPECT_EQ(listed.LineType, ltRS232);
    EXPECT_EQ(listed.BaudRate, 9600);
    EXPECT_EQ(listed.ProtoType, ptVeltaPro2);
    frame.GetDevicesList(listed);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].MAC, TSimCore::MacOf(3));
    EXPECT_EQ(devices[0].IPPortStr, "127.0.0.1:3");
    EXPECT_EQ(devices[0].TypeStr, 1u);
    TLineData line;
    frame.CreateLine(line);
    EXPECT_EQ(line.ID, 2);
    EXPECT_EQ(line.Subscriber, TfrRPC::SubscriberName());
    frame.LineLock(line, true);
    frame.ChangeLinePort(line);
    frame.ChangeLineSpeed(line);
    frame.LineLockForDel(line);
    frame.DeleteLine(line);
    EXPECT_EQ(states, (std::vector<int>{100, 101, 103, 105, 106, 107, 102}));
    frame.SetMasterKey(TSimCore::MacOf(3), "K3");
    EXPECT_EQ(frame.GetMasterKey(TSimCore::MacOf(3)), "K3");
    EXPECT_NO_THROW(frame.DeviceLock(TSimCore::MacOf(3), true, true, "K3"));
    EXPECT_TRUE(frame.ReleaseAll());
    frame.SendService(TSimCore::MacOf(3), {1, 2});
    EXPECT_EQ(frame.Number(), 1); // a service packet takes a number first
    EXPECT_TRUE(core->WaitFor([](const TSimCoreCounters& c) { return c.ServicePackets == 1; }, 5s));
    EXPECT_FALSE(frame.Error()) << frame.ErrMsg();
    // The core's connection gone: the key calls pass the failure on.
    core->Stop();
    EXPECT_THROW(frame.GetMasterKey(TSimCore::MacOf(3)), ERpcCallError);
}

} // namespace
