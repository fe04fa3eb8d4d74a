// The velta-sim program in hub mode: what it prints at start, TLS with its own or given
// certificate, the control language on standard input, the end on SIGTERM.

#include "HubTestClient.h"
#include "SimHub.h"
#include "SimHubScenarioJson.h"
#include "support/DataPaths.h"
#include "support/PumpEvents.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <regex>

using json = nlohmann::json;

namespace {

// Reads one line the program prints, or an empty text after `wait`.
std::string ReadLine(QProcess& p, std::chrono::milliseconds wait = 15s) {
    // Waiting also ends when the program has exited, so a program that dies early does not cost
    // the full wait. An empty buffer then yields an empty text, which the callers' regex or
    // comparison rejects.
    PumpUntil([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; }, wait);
    return p.readLine().trimmed().toStdString();
}

// The program prints two lines at start: the endpoint it bound, then the certificate fingerprint.
// Port 0 lets the system pick the port, so the real port is read back from the first line.
TEST(SimHubProgram, ServesTheDemoHubOverTlsAndTakesCommandsOnStandardInput) {
    QProcess sim;
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QString::fromStdString((BinFolder() / "velta-sim").string()),
              {"--hub", "127.0.0.1:0", "--tls-self-signed", "-s",
               QString::fromStdString((SourceFolder() / "data/sim/hub-demo.json").string())});
    ASSERT_TRUE(sim.waitForStarted());
    std::smatch m;
    const std::string endpoint = ReadLine(sim);
    // The endpoint line must be exactly the host with the bound port; the captured digits are
    // reused to build the client's URL.
    ASSERT_TRUE(std::regex_match(endpoint, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << endpoint;
    const std::string port = m[1];
    const std::string certificate = ReadLine(sim);
    // The fingerprint is 16 colon-separated pairs of uppercase hex digits. It is captured so the
    // client can pin exactly the certificate the program announced.
    ASSERT_TRUE(std::regex_match(certificate, m,
                                 std::regex("certificate MD5 ((?:[0-9A-F]{2}:){15}[0-9A-F]{2})")))
        << certificate;
    const std::string fingerprint = m[1];

    THubTestClient client;
    ASSERT_TRUE(client.Open("wss://127.0.0.1:" + port + "/wsapi/", fingerprint));
    EXPECT_EQ(client.FPeerFingerprint, fingerprint);
    // A wrong password is refused with code 2. This one refusal must appear as "refused 1" in the
    // summary the program writes to standard error when it ends.
    EXPECT_EQ(HubErrorCode(client.Login("admin", "nope")), 2);
    ASSERT_TRUE(client.Login("admin", "demo").contains("result"));
    json devices = client.Call("Adapter.Device.getList")["result"];
    EXPECT_EQ(devices.size(), 9u);
    // The demo hub holds a device on a three-segment path, in the same form as "|2|5|2" for a
    // device hooked behind a console in SimHubTest.
    EXPECT_NE(devices.dump().find(R"("path":"|3|3|2")"), std::string::npos);
    EXPECT_EQ(client.Call("Adapter.Line.getList")["result"].size(), 3u);

    // Both commands go in one write. The valid one must still produce its notification, and the
    // unknown one must not stop the program; it is only reported on standard error, which is read
    // after exit.
    sim.write("lose 206\nnonsense\n");
    auto lost = client.WaitNotification("Adapter.Device.lost");
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ((*lost)["deviceId"], 206);

    // terminate sends SIGTERM; the program must end normally with code 0 and flush its summary to
    // standard error.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    const std::string errors = sim.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("unknown command \"nonsense\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("logins 1 (refused 1)"), std::string::npos) << errors;
}

TEST(SimHubProgram, ServesTheCertificateAndKeyGivenAsFiles) {
    // Files of a certificate made for "localhost".
    TSimHubCertificate made;
    std::string error;
    // The certificate and key are made in memory and then written as PEM files, so the hub must
    // load them through TLS_FILES instead of making its own.
    ASSERT_TRUE(MakeSelfSignedSimHubCertificate("localhost", made, &error)) << error;
    TTempFolder folder;
    const std::string cert = (folder.Path() / "hub.pem").string();
    const std::string key = (folder.Path() / "hub.key").string();
    for (const auto& [path, pem] :
         {std::pair{cert, made.FCertificate.toPem()}, std::pair{key, made.FKey.toPem()}}) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pem);
    }

    THubSimOptions options;
    options.FHost = "localhost";
    options.FTls = THubSimOptions::TLS_FILES;
    options.FCertFile = cert;
    options.FKeyFile = key;
    THubSim hub(DefaultSimHub(), options);
    ASSERT_TRUE(hub.Start(&error)) << error;
    // The served fingerprint equals the one computed from the written certificate, which shows the
    // file was used.
    EXPECT_EQ(hub.Fingerprint(), SimHubFingerprint(made.FCertificate));
    // The URL carries the configured host name, not the loopback address.
    EXPECT_EQ(hub.Url(), "wss://localhost:" + std::to_string(hub.Port()) + "/wsapi/");
    THubTestClient client;
    ASSERT_TRUE(client.Open(hub.Url(), hub.Fingerprint()));
    ASSERT_TRUE(client.Login("admin", "admin").contains("result"));
    EXPECT_EQ(client.Call("Adapter.Device.getList")["result"].size(),
              DefaultSimScenario().FDevices.size());

    // The certificate file holds no private key, so Start must fail with an error that names the
    // key.
    options.FKeyFile = cert; // no key in it
    THubSim broken(DefaultSimHub(), options);
    EXPECT_FALSE(broken.Start(&error));
    EXPECT_NE(error.find("key"), std::string::npos) << error;
}

// A hub restarted from outside: through the control language (with a new certificate),
// and as a new program on the same port serving the certificate the first one wrote.
TEST(SimHubProgram, RestartsOnItsPortAndHandsItsCertificateToTheNextRun) {
    TTempFolder folder;
    const QString cert = QString::fromStdString((folder.Path() / "hub.pem").string());
    const QString key = QString::fromStdString((folder.Path() / "hub.key").string());
    // Returns the captured fingerprint, or an empty text when the line does not match, so the
    // ASSERT_FALSE checks that follow catch a malformed line.
    const auto fingerprintLine = [](const std::string& line) {
        std::smatch m;
        return std::regex_match(line, m,
                                std::regex("certificate MD5 ((?:[0-9A-F]{2}:){15}[0-9A-F]{2})"))
                   ? m[1].str()
                   : std::string();
    };
    // Reads back the certificate the program wrote; a missing file gives an empty text, which
    // cannot equal a real fingerprint.
    const auto fileFingerprint = [&] {
        QFile f(cert);
        return f.open(QIODevice::ReadOnly)
                   ? SimHubFingerprint(QSslCertificate(f.readAll(), QSsl::Pem))
                   : std::string();
    };
    QProcess sim;
    // --write-certificate stores the generated certificate and key in the two paths given, for the
    // next run to load.
    sim.start(QString::fromStdString((BinFolder() / "velta-sim").string()),
              {"--hub", "127.0.0.1:0", "--tls-self-signed", "--write-certificate", cert, key});
    ASSERT_TRUE(sim.waitForStarted());
    const std::string endpoint = ReadLine(sim);
    ASSERT_EQ(endpoint.rfind("127.0.0.1:", 0), 0u) << endpoint;
    const std::string first = fingerprintLine(ReadLine(sim));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(fileFingerprint(), first);

    // A restart with a new certificate prints "up" with the same endpoint, then the new
    // fingerprint, and rewrites the certificate file.
    sim.write("restart new-certificate\n");
    EXPECT_EQ(ReadLine(sim), "up " + endpoint);
    const std::string second = fingerprintLine(ReadLine(sim));
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(fileFingerprint(), second);
    THubTestClient client;
    ASSERT_TRUE(client.Open("wss://" + endpoint + "/wsapi/", second));
    ASSERT_TRUE(client.Login("admin", "admin").contains("result"));

    // kill ends the program without any shutdown, and the client must still notice its connection
    // closed.
    sim.kill();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_TRUE(client.WaitClosed());
    // The next run on the same port with the files: the same hub for its clients.
    QProcess next;
    // The second run binds the same endpoint with --tls and the written files. It must announce
    // the same fingerprint, so a client pinned to it connects unchanged.
    next.start(QString::fromStdString((BinFolder() / "velta-sim").string()),
               {"--hub", QString::fromStdString(endpoint), "--tls", cert, key});
    ASSERT_TRUE(next.waitForStarted());
    EXPECT_EQ(ReadLine(next), endpoint);
    EXPECT_EQ(fingerprintLine(ReadLine(next)), second);
    THubTestClient again;
    ASSERT_TRUE(again.Open("wss://" + endpoint + "/wsapi/", second));
    EXPECT_TRUE(again.Login("admin", "admin").contains("result"));
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(10000));
}

} // namespace
