// The hub transport against a real WebSocket server on loopback, plain and over TLS with
// certificates made for the test, and through a real HTTP proxy.
#include "hub/HubTransport.h"

#include "support/HubEventLog.h"
#include "support/PumpEvents.h"
#include "support/TempFolder.h"
#include "support/TestCertificates.h"
#include "support/TestTrustRoots.h"
#include "support/TinyProxy.h"
#include "support/WebSocketTestServer.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace {

TTestCertificateSpec HubSpec() {
    TTestCertificateSpec spec;
    spec.CommonName = "hub.test";
    spec.DnsNames = {"localhost"};
    spec.IpAddresses = {"127.0.0.1"};
    return spec;
}

// The PKI is a function-local static, so it is built on the first call and then shared by every
// test in the process. Each issued certificate chains to the same intermediate and to the one root
// that SetUp trusts.
TTestPki& Pki() {
    static TTestPki pki;
    return pki;
}

// Answers "DeviceInfo.get" like a hub, and every other request with an empty array,
// except the methods listed as silent.
TWebSocketTestServer::TScript HubLike(std::vector<std::string> silent = {}) {
    // The lambda captures `silent` by value, so the script keeps its own list after HubLike
    // returns. A request whose method is listed gets an empty vector back, which means no reply is
    // sent.
    return [silent](const std::string& message) -> std::vector<std::string> {
        const auto request = nlohmann::json::parse(message);
        // A request without a method gives the empty string. It is then answered with an empty
        // array, unless the empty string itself is listed as silent.
        const std::string method = request.value("method", "");
        for (const auto& s : silent) {
            if (s == method) {
                return {};
            }
        }
        // The reply echoes the request's id. This is what lets the transport match the answer to
        // its queued query, which the "check" log lines report.
        nlohmann::json answer = {{"jsonrpc", "2.0"}, {"id", request["id"]}};
        if (method == "DeviceInfo.get") {
            answer["result"] = {{"hardware_type", "KT80-HUB"}, {"serial_number", "A1"}};
        } else {
            answer["result"] = nlohmann::json::array();
        }
        // Each reply is one message ending in a line feed. The transport splits what it receives
        // into lines, as the frame tests below rely on.
        return {answer.dump() + "\n"};
    };
}

// Every test gets a fresh temporary folder, transport and event log. FLog is declared after
// FTransport, so it is built after the transport it observes and destroyed before it.
class HubTransportNet : public ::testing::Test {
protected:
    TTempFolder FFolder;
    THubTransport FTransport;
    THubEventLog FLog{FTransport};

    // Only the test PKI's root is trusted while a test runs, with the folder used for that setup.
    // TearDown removes the trust again, so no later test inherits it.
    void SetUp() override { TrustOnlyTestRoot(Pki(), FFolder); }
    void TearDown() override { TrustNoTestRoot(); }

    // The wait stops at the first of "connected", "error 62" or "error 52". A failed attempt
    // therefore ends early instead of running into PumpUntil's limit. The result is true only when
    // "connected" was logged.
    bool Connect(const std::string& host, quint16 port, bool tls,
                 const THubConnecOptions* proxy = nullptr) {
        FTransport.Init(host, port, tls, 10000, proxy);
        FTransport.SetActive(true);
        return PumpUntil([this] {
                   return FLog.Has("connected") || FLog.Has("error 62") || FLog.Has("error 52");
               }) &&
               FLog.Has("connected");
    }
};

} // namespace

// The first request is sent automatically and carries id 1. "check 56" marks its answer as
// handled, and an empty CommList means no query is left waiting.
TEST_F(HubTransportNet, PlainConnectionSendsDeviceInfoFirstAndHandsOverTheAnswer) {
    TWebSocketTestServer server;
    server.SetScript(HubLike());
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false)) << ::testing::PrintToString(FLog.Lines);
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("check 56"); }));
    ASSERT_EQ(server.Received().size(), 1u);
    EXPECT_EQ(server.Received()[0],
              "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"DeviceInfo.get\",\"params\":[]}\n");
    EXPECT_TRUE(FTransport.Active());
    EXPECT_TRUE(FTransport.CommList().empty());
}

// The login value holds a quote, a backslash, a comma, a bracket and a line feed. If it were
// pasted in unescaped, the line feed would split the message and the injected key would raise the
// object past four keys. Index 1 is used because index 0 is the automatic DeviceInfo request.
TEST_F(HubTransportNet, ValuesWithQuotesAndBackslashesStayOneJsonValue) {
    TWebSocketTestServer server;
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    const std::string login = "ad\"min\\\",\"x\":[\n";
    FTransport.AddQuery(jqtAuLogin, 0, nlohmann::ordered_json::array({login, "hash"}));
    ASSERT_TRUE(PumpUntil([&server] { return server.Received().size() == 2; }));
    const std::string& line = server.Received()[1];
    ASSERT_EQ(line.back(), '\n');
    // The first line feed must be the final character, so the value's own line feed was escaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1); // one message, one line
    const auto request = nlohmann::json::parse(line);
    EXPECT_EQ(request["method"], "Auth.Session.login");
    EXPECT_EQ(request["params"], nlohmann::json::array({login, "hash"}));
    EXPECT_EQ(request.size(), 4u);
}

// With the automatic request turned off, SendText fails while nothing is connected. After
// connecting, a hand-written message goes out as it is. Its answer is logged as "noentry" because
// id 56 was never queued, and LastId stays 0 because SendText draws no id.
TEST_F(HubTransportNet, OwnMessagesWithoutTheAutomaticDeviceInfo) {
    TWebSocketTestServer server;
    server.SetScript(HubLike());
    FTransport.SetDeviceInfoOnConnect(false);
    EXPECT_FALSE(FTransport.SendText("{}"));
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(FTransport.SendText(R"({"jsonrpc":"2.0","id":56,"method":"DeviceInfo.get"})"));
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("check 0 56 noentry"); }));
    EXPECT_EQ(server.Received(),
              std::vector<std::string>{
                  "{\"jsonrpc\":\"2.0\",\"id\":56,\"method\":\"DeviceInfo.get\"}\n"});
    EXPECT_EQ(FTransport.LastId(), 0);
}

// The answer to id 1 arrives in three frames. The first holds the whole of answer 1 and the start
// of answer 77. The second completes 77 and starts a notification, which the third finishes.
// Partial lines must be kept across frames.
TEST_F(HubTransportNet, SplitAndMergedFramesFromARealSocket) {
    TWebSocketTestServer server;
    server.SetScript([](const std::string& message) -> std::vector<std::string> {
        const auto id = nlohmann::json::parse(message)["id"].get<int>();
        if (id == 1) {
            // Two answers in one frame, the second split in two frames, then a notification.
            return {"{\"id\":1,\"result\":{}}\n{\"id\":",
                    "77,\"result\":[]}\n{\"method\":\"Adapter.Line.event\",", "\"params\":{}}\n"};
        }
        return {};
    });
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("event Adapter.Line.event"); }));
    // Answer 1 met its queued DeviceInfo entry. Answer 77 had no entry and is still reported.
    EXPECT_TRUE(FLog.Has("check 56 1 entry {}"));
    EXPECT_TRUE(FLog.Has("check 0 77 noentry []"));
}

// Both notifications come in one message. The handler for the first one closes the transport, so
// the second, already in the buffer, must not be dispatched. Replacing FCheckEvent bypasses the
// log's own hook, which is why the lines are pushed here.
TEST_F(HubTransportNet, MessagesAfterTheOwnerClosedAreNotHandled) {
    TWebSocketTestServer server;
    server.SetScript([](const std::string&) -> std::vector<std::string> {
        return {"{\"method\":\"Updater.Status\",\"params\":{\"value\":\"success\"}}\n"
                "{\"method\":\"Adapter.Device.lost\",\"params\":{\"deviceId\":1}}\n"};
    });
    FTransport.FCheckEvent = [this](const std::string& name, const nlohmann::json&) {
        FLog.Lines.push_back("event " + name);
        if (name == "Updater.Status") {
            FTransport.SetActive(false);
        }
    };
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("disconnected"); }));
    // A predicate that never holds simply pumps for 200 ms. This gives a late dispatch time to
    // appear before the check.
    PumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(FLog.Has("event Updater.Status"));
    EXPECT_FALSE(FLog.Has("event Adapter.Device.lost"));
}

// Three frames of 600 bytes come with no line feed. After the second frame 1200 bytes are
// buffered, which is over the limit of 1000, so the connection closes with error 52.
TEST_F(HubTransportNet, TextWithoutLineFeedBeyondTheLimitClosesTheConnection) {
    TWebSocketTestServer server;
    server.SetScript(
        [](const std::string&) { return std::vector<std::string>(3, std::string(600, 'x')); });
    FTransport.SetReceiveLimit(1000);
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("error 52"); }));
    EXPECT_TRUE(FLog.Has("disconnected"));
    EXPECT_TRUE(FLog.Has("error 52 Error: the hub sent more than 1000 bytes without a line feed"));
    EXPECT_FALSE(FTransport.Active());
}

// Each line is short, but the single message adds up to just over 5000 bytes. The expected text
// names 4000 bytes for a receive limit of 1000. The message is refused whole, so none of its
// notifications is handled.
TEST_F(HubTransportNet, OneHugeWebSocketMessageIsRefusedEvenWithLineFeeds) {
    TWebSocketTestServer server;
    std::string huge;
    while (huge.size() < 5000) {
        huge += "{\"method\":\"A\",\"params\":{}}\n";
    }
    server.SetScript([huge](const std::string&) { return std::vector<std::string>{huge}; });
    FTransport.SetReceiveLimit(1000);
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("disconnected"); }));
    EXPECT_FALSE(FLog.Has("notification"));
    EXPECT_FALSE(FTransport.Active());
    EXPECT_TRUE(FLog.Has("error 52 Error: a WebSocket message was larger than 4000 bytes"))
        << ::testing::PrintToString(FLog.Lines);
}

// Pings to a peer that never answers them must end in a "timeout" line. The server must have seen
// at least three messages: the DeviceInfo request and at least two pings.
TEST_F(HubTransportNet, UnansweredPingsAreGivenUp) {
    TWebSocketTestServer server;
    server.SetScript(HubLike({"RPC.ping"}));
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    FTransport.SetPingTimeOut(100, 2);
    FTransport.StartPing();
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("timeout"); }, 20s));
    // The first ping went out on the second tick and was counted on three more.
    EXPECT_TRUE(FLog.Has("timeout 2 61")) << ::testing::PrintToString(FLog.Lines);
    EXPECT_GE(server.Received().size(), 3u);
}

// A limit of one missed answer is never reached while every ping is answered. Eight received
// messages means the DeviceInfo request plus at least seven pings.
TEST_F(HubTransportNet, AnsweredPingsKeepTheConnection) {
    TWebSocketTestServer server;
    server.SetScript(HubLike());
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    FTransport.SetPingTimeOut(50, 1);
    FTransport.StartPing();
    ASSERT_TRUE(PumpUntil([&server] { return server.Received().size() >= 8; }, 20s));
    EXPECT_FALSE(FLog.Has("timeout"));
}

// Only the raw command goes unanswered. After 300 ms it fails with code 4 and the "hub did not
// answer request Id=" text. The list query sent after it is still answered, and afterwards both
// entries are gone from CommList.
TEST_F(HubTransportNet, UnansweredRawCommandFailsAfterTheTimeOut) {
    TWebSocketTestServer server;
    server.SetScript(HubLike({"Adapter.Device.sendCommand"}));
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    FTransport.SetRequestTimeOut(300);
    const auto id = FTransport.AddQuery(jqtrawCmd, 0, nlohmann::ordered_json::array({5, {1, 2}}));
    const auto other = FTransport.AddQuery(jqtDevList, 0);
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("transerror"); }, 20s));
    EXPECT_TRUE(FLog.Has("transerror 4 " + std::to_string(id) + " Хаб не ответил на запрос Id="));
    ASSERT_TRUE(PumpUntil([this, other] { return FLog.Has("check 1 " + std::to_string(other)); }));
    EXPECT_TRUE(FTransport.CommList().empty());
}

// Three received messages are the DeviceInfo request and both commands. When the server closes,
// every waiting command fails with code 4. The reconnect then shows that ids keep counting on the
// same transport: the first request of the new connection, index 3, carries b + 1.
TEST_F(HubTransportNet, LostConnectionFailsEveryWaitingRawCommand) {
    TWebSocketTestServer server;
    server.SetScript(HubLike({"Adapter.Device.sendCommand"}));
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    FTransport.SetRequestTimeOut(0); // never by time
    const auto a = FTransport.AddQuery(jqtrawCmd, 0, nlohmann::ordered_json::array({5, {1}}));
    const auto b = FTransport.AddQuery(jqtrawCmd, 0, nlohmann::ordered_json::array({6, {1}}));
    ASSERT_TRUE(PumpUntil([&server] { return server.Received().size() == 3; }));
    server.CloseAll();
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("disconnected"); }));
    EXPECT_TRUE(FLog.Has("transerror 4 " + std::to_string(a)));
    EXPECT_TRUE(FLog.Has("transerror 4 " + std::to_string(b)));
    EXPECT_FALSE(FTransport.Active());
    EXPECT_FALSE(FLog.Has("error")); // a hub that closes cleanly is no socket error
    // Ids go on counting on the next connection.
    FLog.Lines.clear();
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    ASSERT_TRUE(PumpUntil([&server] { return server.Received().size() == 4; }));
    EXPECT_EQ(nlohmann::json::parse(server.Received()[3])["id"], b + 1);
}

// One transport connects once per host to each server, so each server counts exactly two
// connections. SetActive(false) ends each connection before the next one starts.
TEST_F(HubTransportNet, TlsWithChainToTrustedRoot) {
    // Without stated uses, or with serving TLS among them.
    TTestCertificateSpec serverUse = HubSpec();
    serverUse.ExtendedKeyUsage = "clientAuth,serverAuth";
    // The server sends its leaf together with the intermediate, so the chain reaches the root that
    // SetUp trusts.
    for (const TTestCertificateSpec& spec : {HubSpec(), serverUse}) {
        TWebSocketTestServer server(Pki().Issue(spec), {Pki().Intermediate()});
        server.SetScript(HubLike());
        for (const std::string host : {"127.0.0.1", "localhost"}) {
            FLog.Lines.clear();
            ASSERT_TRUE(Connect(host, server.Port(), true))
                << host << spec.ExtendedKeyUsage << ::testing::PrintToString(FLog.Lines);
            ASSERT_TRUE(PumpUntil([this] { return FLog.Has("check 56"); }));
            FTransport.SetActive(false);
        }
        EXPECT_EQ(server.Connections(), 2);
    }
}

// Each case uses a fresh transport and log, so one rejection leaves no state for the next. Each
// case must log "error 62" together with its own "error 54" text, and report the MD5 fingerprint
// of the leaf's DER. The server must count no connection and receive nothing.
TEST_F(HubTransportNet, RejectedCertificatesEndTheHandshakeBeforeAnythingIsSent) {
    TTestCertificateSpec expired = HubSpec();
    expired.NotBeforeDays = -30;
    expired.NotAfterDays = -1;
    TTestCertificateSpec elsewhere = HubSpec();
    elsewhere.DnsNames = {"other.test"};
    elsewhere.IpAddresses = {"10.9.9.9"};
    // Its stated uses leave out serving TLS.
    TTestCertificateSpec clientOnly = HubSpec();
    clientOnly.ExtendedKeyUsage = "clientAuth,emailProtection";
    struct TCase {
        std::string Name;
        TTestCertificate Certificate;
        std::vector<TTestCertificate> Chain;
        std::string Text;
    };
    // The self-signed case sends no chain. Each other case sends the intermediate, so only the
    // fault it names can fail the check.
    const TCase cases[] = {
        {"self-signed",
         TTestPki::SelfSigned(HubSpec()),
         {},
         "Корневой сертификат не является доверенным."},
        {"expired",
         Pki().Issue(expired),
         {Pki().Intermediate()},
         "Корневой сертификат неверен по времени."},
        {"wrong host",
         Pki().Issue(elsewhere),
         {Pki().Intermediate()},
         "The certificate's CN name does not match the passed value."},
        {"not for servers",
         Pki().Issue(clientOnly),
         {Pki().Intermediate()},
         "Сертификат признан недопустимым для использования по назначению."},
    };
    for (const auto& c : cases) {
        THubTransport transport;
        THubEventLog log(transport);
        TWebSocketTestServer server(c.Certificate, c.Chain);
        server.SetScript(HubLike());
        transport.Init("127.0.0.1", server.Port(), true, 10000, nullptr);
        transport.SetActive(true);
        ASSERT_TRUE(PumpUntil([&log] { return log.Has("error 62"); })) << c.Name;
        EXPECT_TRUE(log.Has("error 54 " + c.Text)) << c.Name << ::testing::PrintToString(log.Lines);
        EXPECT_FALSE(log.Has("connected")) << c.Name;
        EXPECT_TRUE(transport.CertificateRejected());
        EXPECT_EQ(transport.RejectedFingerprint(),
                  CertificateMd5Fingerprint({c.Certificate.Der.begin(), c.Certificate.Der.end()}));
        // Give a late request every chance to arrive: there is none.
        PumpUntil([] { return false; }, 300ms);
        EXPECT_EQ(server.Connections(), 0) << c.Name;
        EXPECT_TRUE(server.Received().empty()) << c.Name;
        EXPECT_TRUE(transport.CommList().empty()) << c.Name;
    }
}

TEST_F(HubTransportNet, SelfSignedCertificateTrustedForThisHostAndPortOnly) {
    const TTestCertificate certificate = TTestPki::SelfSigned(HubSpec());
    const std::string fingerprint =
        CertificateMd5Fingerprint({certificate.Der.begin(), certificate.Der.end()});
    TWebSocketTestServer server(certificate, {});
    TWebSocketTestServer otherPort(certificate, {});
    server.SetScript(HubLike());
    otherPort.SetScript(HubLike());
    auto& trusted = TUserTrustedCertificateList::Instance();
    trusted.Trust(trusted.AddCert(fingerprint, "127.0.0.1", server.Port()));

    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), true)) << ::testing::PrintToString(FLog.Lines);
    EXPECT_EQ(server.Connections(), 1);

    THubTransport transport;
    THubEventLog log(transport);
    transport.Init("127.0.0.1", otherPort.Port(), true, 10000, nullptr);
    transport.SetActive(true);
    ASSERT_TRUE(PumpUntil([&log] { return log.Has("error 62"); }));
    EXPECT_TRUE(log.Has("error 54 Корневой сертификат не является доверенным."));
    EXPECT_EQ(otherPort.Connections(), 0);
}

// Both failures are classed as a bad server, and they differ only in their error code.
TEST_F(HubTransportNet, ConnectionFailuresAreClassified) {
    quint16 closedPort = 0;
    {
        // The system picks a free port for the probe. Closing the probe at the end of this scope
        // leaves that port with nothing listening.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    struct TCase {
        std::string Host;
        quint16 Port;
        THubTryConnectResult Result;
        std::uint32_t Code;
    };
    const TCase cases[] = {
        {"127.0.0.1", closedPort, htcrBadServer, 10061},
        {"no-such-hub.invalid", 80, htcrBadServer, 11001},
    };
    for (const auto& c : cases) {
        THubTransport transport;
        THubEventLog log(transport);
        transport.Init(c.Host, c.Port, false, 10000, nullptr);
        transport.SetActive(true);
        ASSERT_TRUE(PumpUntil([&log] { return log.Has("error 62"); }, 60s)) << c.Host;
        EXPECT_TRUE(log.Has("error 62 Не удалось подключиться к KT80-Hub " + c.Host + ":" +
                            std::to_string(c.Port)));
        EXPECT_EQ(transport.LastSocketFailure().Result.ConnectionResult, c.Result) << c.Host;
        EXPECT_EQ(transport.LastSocketFailure().Result.ErrorCode, c.Code)
            << c.Host << " " << transport.LastSocketFailure().Text;
    }
}

// The connect timeout here is 200 instead of 10000. The silent peer is therefore reported within
// the wait, with the code given below.
TEST_F(HubTransportNet, PeerThatAcceptsAndStaysSilentTimesOut) {
    // TCP is accepted by the kernel; no WebSocket handshake ever answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    FTransport.Init("127.0.0.1", silent.serverPort(), false, 200, nullptr);
    FTransport.SetActive(true);
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("error 62"); }, 60s));
    EXPECT_EQ(FTransport.LastSocketFailure().Result.ErrorCode, 10053u);
    EXPECT_FALSE(FLog.Has("connected"));
}

// The handler restarts the ping on every disconnect. The checks run right after SetActive(false),
// so the disconnect is reported inside that call, and the ping must still be stopped when it
// returns.
TEST_F(HubTransportNet, CloseStopsThePingEvenWhenTheOwnerRestartsItOnDisconnect) {
    TWebSocketTestServer server;
    server.SetScript(HubLike());
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false));
    FTransport.FOnConnectEvent = [this](THubTransport* t, bool connected) {
        FLog.Lines.push_back(connected ? "connected" : "disconnected");
        t->StartPing();
    };
    FTransport.SetPingTimeOut(100, 5);
    FTransport.StartPing();
    FTransport.SetActive(false);
    EXPECT_TRUE(FLog.Has("disconnected"));
    EXPECT_FALSE(FTransport.PingRunning());
    EXPECT_FALSE(FTransport.Active());
}

// The proxy asks for these credentials and forwards to the server's port. The second transport
// uses a wrong password and must be classed as a bad proxy with HTTP status 407. The server's
// count stays at 1 because the refused attempt never reached it.
TEST_F(HubTransportNet, ThroughAnHttpProxyWithBasicAuthentication) {
    TWebSocketTestServer server;
    server.SetScript(HubLike());
    TTinyProxy proxy("zonari", "Pr0xy-pass", server.Port());
    ASSERT_TRUE(proxy.Running()) << proxy.Log();

    THubConnecOptions options;
    options.FEnabled = true;
    options.FHost = "127.0.0.1";
    options.FPort = proxy.Port();
    options.FUsername = "zonari";
    options.FPassword = "Pr0xy-pass";
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), false, &options))
        << ::testing::PrintToString(FLog.Lines) << proxy.Log();
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("check 56"); }));
    EXPECT_EQ(server.Connections(), 1);
    FTransport.SetActive(false);

    THubTransport refused;
    THubEventLog log(refused);
    options.FPassword = "wrong";
    refused.Init("127.0.0.1", server.Port(), false, 10000, &options);
    refused.SetActive(true);
    ASSERT_TRUE(PumpUntil([&log] { return log.Has("error 62"); }));
    EXPECT_EQ(refused.LastSocketFailure().Result.ConnectionResult, htcrBadProxy)
        << refused.LastSocketFailure().Text;
    EXPECT_EQ(refused.LastSocketFailure().Result.ErrorCode, 407u);
    EXPECT_EQ(server.Connections(), 1);
}

// The proxy is addressed as "localhost" and the hub as 127.0.0.1. The TLS handshake through the
// tunnel must succeed without any certificate being rejected.
TEST_F(HubTransportNet, TlsThroughTheProxyChecksTheHubsNameNotTheProxys) {
    TWebSocketTestServer server(Pki().Issue(HubSpec()), {Pki().Intermediate()});
    server.SetScript(HubLike());
    TTinyProxy proxy("zonari", "Pr0xy-pass", server.Port());
    ASSERT_TRUE(proxy.Running()) << proxy.Log();
    THubConnecOptions options;
    options.FEnabled = true;
    options.FHost = "localhost";
    options.FPort = proxy.Port();
    options.FUsername = "zonari";
    options.FPassword = "Pr0xy-pass";
    ASSERT_TRUE(Connect("127.0.0.1", server.Port(), true, &options))
        << ::testing::PrintToString(FLog.Lines) << proxy.Log();
    ASSERT_TRUE(PumpUntil([this] { return FLog.Has("check 56"); }));
    EXPECT_FALSE(FTransport.CertificateRejected());
}
