// The hub dialog's connect test against velta-sim's hub on loopback: each outcome once.

#include "hub/HubTryConnect.h"

#include "SimHub.h"
#include "SimHubScenario.h"
#include "hub/HubJsonDepth.h"
#include "hub/HubPassHash.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TinyProxy.h"
#include "support/WebSocketTestServer.h"

#include <QTcpServer>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Builds a JSON array nested `depth` levels deep, for example depth 3 gives "[[[]]]". The cases
// below use it to make answers far deeper than any hub writes, without writing them out by hand.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A single-line hub with one device at address 1 and the login admin/secret. The tests pass these
// to Run when they expect the try to succeed.
TSimHub OneDeviceHub() {
    TSimHub hub = SimHubFromLine(FastSimLine({SimDevice(1, 1, 110)}));
    hub.FLogin = "admin";
    hub.FPassword = "secret";
    return hub;
}

// Owns the simulated hub and the connect try of the current test. Serve starts at most one
// simulator per test. Run replaces any earlier THubTryConnect, so a test reads its results from
// `test` after Run returns.
class HubTryConnect : public ::testing::Test {
protected:
    // The simulator picks its own port, which the tests read back through sim->Port(). If it fails
    // to start, the test stops here with the simulator's error text.
    void Serve(TSimHub scenario, THubSimOptions::ETls tls = THubSimOptions::TLS_NONE) {
        THubSimOptions options;
        options.FTls = tls;
        sim = std::make_unique<THubSim>(std::move(scenario), options);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }

    // Runs one test to its end.
    void Run(int port, bool tls, const std::string& login, const std::string& password,
             const THubConnecOptions* proxy = nullptr) {
        // A new object for each run, so no token, result or certificate question from an earlier
        // try in the same test carries over.
        test = std::make_unique<THubTryConnect>();
        finished = 0;
        // Counts the callbacks instead of setting a flag, so the check below can tell one report
        // from a repeated one.
        test->OnFinished = [this](THubTryConnect*) { ++finished; };
        // The fourth argument is the time-out in milliseconds. APeerThatStaysSilentIsNoHub shows
        // that it also limits the wait for each answer.
        test->Init("127.0.0.1", port, tls, 5000, proxy);
        test->StartTry(login, password);
        ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 30s));
        // Told once, and nothing after.
        PumpUntil([] { return false; }, 100ms);
        // A second report during the extra 100 ms would make this 2. After the report the try must
        // also no longer count as started.
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(test->Started());
    }

    std::unique_ptr<THubSim> sim;
    std::unique_ptr<THubTryConnect> test;
    int finished = 0;
};

// Calling StartTry before Init throws std::logic_error with a fixed text. FAIL catches the case
// where nothing is thrown at all.
TEST_F(HubTryConnect, WithoutInitItRefusesToStart) {
    THubTryConnect t;
    try {
        t.StartTry("admin", "secret");
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "THubTryConnect: parameters not init!");
    }
}

TEST_F(HubTryConnect, AcceptedHubAndLoginGiveTheToken) {
    TSimHub hub = OneDeviceHub();
    hub.FInfo.FHardwareType = "kt80-web"; // the type is compared without case
    Serve(hub);
    Run(sim->Port(), false, "admin", "secret");
    EXPECT_EQ(test->TryResult(), htcrOK);
    EXPECT_FALSE(test->Token().empty());
    EXPECT_TRUE(test->ErrorText().empty());
    EXPECT_EQ(test->DevHUBType(), htKT80Web);
    // Only one accepted login reached the simulator, so a successful try logs in exactly once.
    EXPECT_EQ(sim->Counters().FLogins, 1u);
}

TEST_F(HubTryConnect, AWrongPasswordIsABadLogin) {
    Serve(OneDeviceHub());
    Run(sim->Port(), false, "admin", "wrong");
    EXPECT_EQ(test->TryResult(), htcrBadLogin);
    EXPECT_EQ(test->ErrorText(), "Incorrect input value");
    EXPECT_TRUE(test->Token().empty());
}

TEST_F(HubTryConnect, ADeviceOfAnotherTypeIsNoHub) {
    TSimHub hub = OneDeviceHub();
    hub.FInfo.FHardwareType = "KT50";
    Serve(hub);
    Run(sim->Port(), false, "admin", "secret");
    EXPECT_EQ(test->TryResult(), htcrBadDevice);
    EXPECT_EQ(test->ErrorText(), "KT50");
    // A peer of another type is turned away before any login: neither accepted nor refused logins
    // are counted. The reported text is the type the peer gave.
    EXPECT_EQ(sim->Counters().FLogins + sim->Counters().FLoginsRefused, 0u);
}

TEST_F(HubTryConnect, NobodyListeningIsABadServer) {
    // A port that was free a moment ago.
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Closing the server right away leaves that port
    // with no listener, so the connect attempt is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    Run(port, false, "admin", "secret");
    EXPECT_EQ(test->TryResult(), htcrBadServer);
    // The code the class reports for this refused connection, checked as a fixed number.
    EXPECT_EQ(test->ErrorCode(), 10061u);
}

TEST_F(HubTryConnect, ASelfSignedCertificateIsAskedAboutThenTrusted) {
    Serve(OneDeviceHub(), THubSimOptions::TLS_SELF_SIGNED);
    Run(sim->Port(), true, "admin", "secret");
    // The first try over TLS against a self-signed certificate stops to ask the user. Its error
    // text is the certificate fingerprint, and its error code is an index into the
    // trusted-certificate list.
    EXPECT_EQ(test->TryResult(), htcrSSLCertAsk);
    EXPECT_EQ(test->ErrorText(), sim->Fingerprint());
    EXPECT_EQ(sim->Counters().FRequests, 0u); // nothing went to a hub not trusted
    auto& trusted = TUserTrustedCertificateList::Instance();
    const auto index = static_cast<int>(test->ErrorCode());
    ASSERT_LT(static_cast<std::size_t>(index), trusted.Cert().size());
    EXPECT_EQ(trusted.Cert()[index].Certificate, sim->Fingerprint());
    // The list stores the port as std::int16_t, so the simulator's port is narrowed the same way
    // before the compare.
    EXPECT_EQ(trusted.Cert()[index].Port, static_cast<std::int16_t>(sim->Port()));

    // The user says yes: a new test goes through.
    trusted.Trust(index);
    Run(sim->Port(), true, "admin", "secret");
    EXPECT_EQ(test->TryResult(), htcrOK);
    EXPECT_FALSE(test->Token().empty());
    // The list is process-wide through Instance(). Clearing it keeps the trust given here out of
    // the other tests.
    trusted.Clear();
}

TEST_F(HubTryConnect, AProxyThatRefusesTheCredentialsIsABadProxy) {
    Serve(OneDeviceHub());
    // A local proxy that accepts only these credentials and forwards to the simulator's port.
    TTinyProxy tinyproxy("zonari", "Pr0xy-pass", static_cast<std::uint16_t>(sim->Port()));
    ASSERT_TRUE(tinyproxy.Running()) << tinyproxy.Log();
    THubConnecOptions proxy;
    proxy.FEnabled = true;
    proxy.FHost = "127.0.0.1";
    proxy.FPort = tinyproxy.Port();
    proxy.FUsername = "zonari";
    proxy.FPassword = "wrong";
    Run(sim->Port(), false, "admin", "secret", &proxy);
    EXPECT_EQ(test->TryResult(), htcrBadProxy);
    EXPECT_EQ(test->ErrorCode(), 407u);
    // The wrong password is refused at the proxy, so the simulator never sees a connection.
    EXPECT_EQ(sim->Counters().FConnections, 0u);

    // With the right credentials the test goes through the proxy.
    proxy.FPassword = "Pr0xy-pass";
    Run(sim->Port(), false, "admin", "secret", &proxy);
    EXPECT_EQ(test->TryResult(), htcrOK);
    // The count reaches 1 only on this second run, which goes through the proxy.
    EXPECT_EQ(sim->Counters().FConnections, 1u);
}

// A peer that speaks the protocol badly, answer by answer: each way ends the test with a
// fault in the exchange and its own text.
TEST_F(HubTryConnect, ExchangeFaultsAreBadRpcWithTheirTexts) {
    // Canned answers from a hub of an accepted type, and the salt. Ids 56 and 23 match the
    // DeviceInfo.get and Auth.Session.start requests checked at the end. The login's id is 24.
    const std::string info =
        R"({"jsonrpc":"2.0","id":56,"result":{"hardware_type":"KT80-HUB","serial_number":"1"}})"
        "\n";
    const std::string salt = R"({"jsonrpc":"2.0","id":23,"result":"c2FsdA=="})"
                             "\n";
    // Each case scripts the peer's answers in request order. A case with fewer answers than
    // requests leaves the later requests unanswered, so the outcome comes from the last answer
    // given.
    struct TCase {
        const char* name;
        // The answers to DeviceInfo.get, Auth.Session.start and Auth.Session.login.
        std::vector<std::string> answers;
        THubTryConnectResult result;
        std::string text;
    };
    // The expected error text is this whole answer line without its newline: the identity answer
    // itself is reported back.
    const std::string noType = R"({"jsonrpc":"2.0","id":56,"result":{"serial_number":"1"}})";
    const std::vector<TCase> cases = {
        {"identity without a type", {noType + "\n"}, htcrBadRPC, noType},
        {"a notification",
         {R"({"jsonrpc":"2.0","method":"RPC.hello","params":[]})"
          "\n"},
         htcrBadRPC,
         "Bad command!"},
        {"an id that is text",
         {R"({"jsonrpc":"2.0","id":"56","result":{}})"
          "\n"},
         htcrBadRPC,
         "Tag is not Number!"},
        {"an answer without result",
         {R"({"jsonrpc":"2.0","id":56})"
          "\n"},
         htcrBadRPC,
         "Result tag is null"},
        {"an empty frame", {"  \n"}, htcrBadRPC, "Answer is null!"},
        {"an id never asked for",
         {R"({"jsonrpc":"2.0","id":7,"result":1})"
          "\n"},
         htcrBadRPC,
         "Bad command!"},
        {"an error answer",
         {info, salt,
          R"({"jsonrpc":"2.0","id":24,"error":{"code":1217,"message":"denied"}})"
          "\n"},
         htcrBadRPC,
         "(1217) denied"},
        {"a plain token",
         {info, salt,
          R"({"jsonrpc":"2.0","id":24,"result":"tok"})"
          "\n"},
         htcrOK,
         ""},
        {"a token in an object",
         {info, salt,
          R"({"jsonrpc":"2.0","id":24,"result":{"token":"tok","user":{"name":"admin"}}})"
          "\n"},
         htcrOK,
         ""},
        // Only a hub of an accepted type that gave a token is one.
        {"a login answer before the hub's type",
         {R"({"jsonrpc":"2.0","id":24,"result":"tok"})"
          "\n"},
         htcrBadRPC,
         "Bad command!"},
        {"a salt before the hub's type", {salt}, htcrBadRPC, "Bad command!"},
        {"a login answer without a token",
         {info, salt,
          R"({"jsonrpc":"2.0","id":24,"result":{"user":{"name":"admin"}}})"
          "\n"},
         htcrBadRPC,
         "Token is null!"},
        {"an empty token",
         {info, salt,
          R"({"jsonrpc":"2.0","id":24,"result":""})"
          "\n"},
         htcrBadRPC,
         "Token is null!"},
        {"a token that is a number",
         {info, salt,
          R"({"jsonrpc":"2.0","id":24,"result":{"token":7}})"
          "\n"},
         htcrBadRPC,
         "Token is null!"},
        // Nesting no hub writes is refused before anything walks it.
        {"a salt 200 000 deep",
         {info, R"({"jsonrpc":"2.0","id":23,"result":)" + Nested(200000) + "}\n"},
         htcrBadRPC,
         HubJsonTooDeepText()},
        {"a login answer 100 000 deep",
         {info, salt,
          R"({"jsonrpc":"2.0","id":24,"result":{"token":"T","user":)" + Nested(100000) + "}}\n"},
         htcrBadRPC,
         HubJsonTooDeepText()},
    };
    // Each case gets its own server and its own counter `next`. The script ignores the request
    // text, hands out one answer per request, and sends nothing once the answers run out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWebSocketTestServer server;
        std::size_t next = 0;
        server.SetScript([&](const std::string&) {
            return next < c.answers.size() ? std::vector<std::string>{c.answers[next++]}
                                           : std::vector<std::string>{};
        });
        Run(server.Port(), false, "admin", "secret");
        EXPECT_EQ(test->TryResult(), c.result);
        EXPECT_EQ(test->ErrorText(), c.text);
    }
    // The login went out with the login name and the hash of the password and salt.
    TWebSocketTestServer server;
    std::size_t next = 0;
    const std::vector<std::string> answers = {info, salt};
    server.SetScript([&](const std::string&) {
        return next < answers.size() ? std::vector<std::string>{answers[next++]}
                                     : std::vector<std::string>{};
    });
    // Driven by hand instead of through Run. The server answers only the first two requests, so
    // the try waits on the login. That lets the test inspect all three requests it received.
    test = std::make_unique<THubTryConnect>();
    test->Init("127.0.0.1", server.Port(), false, 5000, nullptr);
    test->StartTry("admin", "secret");
    ASSERT_TRUE(PumpUntil([&] { return server.Received().size() == 3; }, 20s));
    EXPECT_EQ(server.Received()[0], R"({"jsonrpc":"2.0","id":56,"method":"DeviceInfo.get"})"
                                    "\n");
    EXPECT_EQ(server.Received()[1], R"({"jsonrpc":"2.0","id":23,"method":"Auth.Session.start"})"
                                    "\n");
    // The login's params are the login name and MakePassHash of the password with the salt string
    // exactly as it was received.
    EXPECT_EQ(server.Received()[2],
              R"({"jsonrpc":"2.0","id":24,"method":"Auth.Session.login","params":["admin",")" +
                  MakePassHash("secret", "c2FsdA==") + "\"]}\n");
    // A hub that closes without answering the login is no hub that can be used.
    finished = 0;
    // Set only now, after the login went out, so `finished` counts only the report caused by
    // closing the connection.
    test->OnFinished = [this](THubTryConnect*) { ++finished; };
    server.CloseAll();
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 20s));
    EXPECT_EQ(test->TryResult(), htcrBadRPC);
    EXPECT_EQ(test->ErrorText(), "Connection closed before login!");
    EXPECT_TRUE(test->Token().empty());
}

TEST_F(HubTryConnect, APeerThatAcceptsAndClosesIsNoHub) {
    TWebSocketTestServer server;
    // The server accepts the connection but never answers. Closing it after 200 ms ends the try
    // with the closed-before-login text, well before the 5000 ms time-out.
    QTimer::singleShot(200ms, [&server] { server.CloseAll(); });
    Run(server.Port(), false, "admin", "secret");
    EXPECT_EQ(test->TryResult(), htcrBadRPC);
    EXPECT_EQ(test->ErrorText(), "Connection closed before login!");
    EXPECT_TRUE(test->Token().empty());
}

TEST_F(HubTryConnect, APeerThatStaysSilentIsNoHub) {
    TWebSocketTestServer server;
    test = std::make_unique<THubTryConnect>();
    finished = 0;
    test->OnFinished = [this](THubTryConnect*) { ++finished; };
    // The connect time-out bounds each answer as well.
    test->Init("127.0.0.1", server.Port(), false, 2000, nullptr);
    test->StartTry("admin", "secret");
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 30s));
    // Only the first request went out, because the try does not move on without an answer.
    EXPECT_EQ(server.Received().size(), 1u);
    EXPECT_EQ(test->TryResult(), htcrBadRPC);
    EXPECT_EQ(test->ErrorText(), "No answer in time!");
}

TEST_F(HubTryConnect, AHubThatAnswersTheLoginNestedTooDeepIsRefused) {
    TSimHub hub = OneDeviceHub();
    // The simulator nests its login answer 100 000 levels deep. The login is counted, yet the
    // answer is refused for its depth and no token is kept.
    hub.FFaults.FDeepLogin = 100000;
    Serve(hub);
    Run(sim->Port(), false, "admin", "secret");
    EXPECT_EQ(test->TryResult(), htcrBadRPC);
    EXPECT_EQ(test->ErrorText(), HubJsonTooDeepText());
    EXPECT_TRUE(test->Token().empty());
    EXPECT_EQ(sim->Counters().FLogins, 1u);
}

TEST_F(HubTryConnect, OneWebSocketMessageIsCappedAsOnTheHubConnection) {
    // The same cap as the transport's by default.
    EXPECT_EQ(THubTryConnect().MessageLimit(),
              HubWebSocketMessageLimit(THubReceiveBuffer::DefaultLimit));
    TWebSocketTestServer server;
    // Every answer is 8192 spaces and a newline, larger than the limit set below allows.
    server.SetScript(
        [](const std::string&) { return std::vector<std::string>{std::string(8192, ' ') + "\n"}; });
    test = std::make_unique<THubTryConnect>();
    finished = 0;
    test->OnFinished = [this](THubTryConnect*) { ++finished; };
    // Set before Init. With a receive limit of 1024, the refusal text names a WebSocket message
    // limit of 4096 bytes.
    test->SetReceiveLimit(1024);
    test->Init("127.0.0.1", server.Port(), false, 5000, nullptr);
    test->StartTry("admin", "secret");
    ASSERT_TRUE(PumpUntil([&] { return finished > 0; }, 30s));
    EXPECT_EQ(test->TryResult(), htcrBadRPC);
    EXPECT_EQ(test->ErrorText(), "the hub sent a WebSocket message larger than 4096 bytes");
}

} // namespace
