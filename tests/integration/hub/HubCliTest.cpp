// zonari-cli over velta-sim's hub, both as programs: a scan over TLS with the fingerprint
// trusted for the run, following events, and the one-line refusals.

#include "integration/local/CliFixture.h"

#include <QTcpServer>
#include <cstdlib>
#include <fstream>

namespace {

class HubCli : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        ::setenv("ZONARI_HUB_PASSWORD", "demo", 1);
        Serve(BinFolder() / "sim" / "hub-demo.json");
    }
    // Serves the scenario's hub over TLS; hub and fingerprint say where and which.
    void Serve(const fs::path& scenario) {
        const std::string where = StartSim({"--hub", "127.0.0.1:0", "--tls-self-signed", "-s",
                                            QString::fromStdString(scenario.string())});
        ASSERT_FALSE(where.empty());
        hub = where;
        // The second line: "certificate MD5 AB:CD:...".
        QProcess& sim = *sims.back();
        while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
        }
        const std::string line = sim.readLine().trimmed().toStdString();
        ASSERT_EQ(line.rfind("certificate MD5 ", 0), 0u) << line;
        fingerprint = line.substr(std::string("certificate MD5 ").size());
    }
    void TearDown() override {
        ::unsetenv("ZONARI_HUB_PASSWORD");
        CliFixture::TearDown();
    }

    std::string hub;
    std::string fingerprint;
};

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST_F(HubCli, ScanOverTlsPrintsEveryDeviceWithItsRows) {
    // The fingerprint in any letter case.
    const TCliResult r =
        RunCli({"scan", "--hub", QString::fromStdString(hub), "--tls", "--trust-certificate",
                QString::fromStdString(Lower(fingerprint)), "--login", "admin", "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = JsonLines(r.Out);
    ASSERT_EQ(lines.size(), 1u);
    const auto& devices = lines[0]["devices"];
    // Three lines: two with devices on them, one with a console and two devices behind it.
    std::vector<std::string> paths;
    for (const auto& d : devices) {
        paths.push_back(d["path"]);
        SCOPED_TRACE(paths.back());
        EXPECT_FALSE(d["lost"].get<bool>());
        ASSERT_FALSE(d["elements"].empty());
        // Read: every device has rows with values.
        std::size_t values = 0;
        for (const auto& e : d["elements"]) {
            for (const auto& row : e["rows"]) {
                values += row["value"].get<std::string>().empty() ? 0 : 1;
            }
        }
        EXPECT_GT(values, 0u);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/1/1/1", "/1/1/2", "/1/1/3", "/1/2/4", "/1/2/6",
                                               "/1/2/12", "/1/3/3", "/1/3/3/1", "/1/3/3/2"}));
    const auto& panel = devices[0];
    EXPECT_EQ(panel["line"], 1);
    EXPECT_EQ(panel["address"], 1);
    EXPECT_EQ(panel["type"], 0);
    EXPECT_EQ(panel["static"]["monitor"], 12);
    const auto& state = panel["elements"][0]["rows"][0];
    EXPECT_EQ(state["value"], "ВЗЯТ");
    EXPECT_EQ(state["color"], "#00A000");
    // A device behind the console: its own address, the line of its console.
    EXPECT_EQ(devices[7]["line"], 3);
    EXPECT_EQ(devices[7]["address"], 1);
}

TEST_F(HubCli, EventsTellTheConnectionAndTheDevicesEvents) {
    const TCliResult r = RunCli({"events", "--hub", QString::fromStdString(hub), "--tls",
                                 "--trust-certificate", QString::fromStdString(fingerprint),
                                 "--login", "admin", "--json", "--seconds", "6"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = JsonLines(r.Out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]["kind"], "connected");
    EXPECT_EQ(lines[0]["path"], "/1");
    // The demo hub's control panel reports an event three seconds after the start.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& l) {
        return l["kind"] == "event" && l["path"] == "/1/1/1" && !l["raw"].empty();
    })) << r.Out;
}

TEST_F(HubCli, EventsSurviveAHubThatDropsTheConnection) {
    // The demo hub, dropping every connection two seconds after its start.
    std::ifstream in(BinFolder() / "sim" / "hub-demo.json");
    nlohmann::ordered_json scenario = nlohmann::ordered_json::parse(in);
    scenario["hub"]["schedule"] = nlohmann::ordered_json::parse(R"([{"at":2,"command":"drop"}])");
    WriteWholeFile(home / "dropping.json", scenario.dump());
    Serve(home / "dropping.json");
    const TCliResult r = RunCli({"events", "--hub", QString::fromStdString(hub), "--tls",
                                 "--trust-certificate", QString::fromStdString(fingerprint),
                                 "--login", "admin", "--json", "--seconds", "8"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    std::vector<std::string> link;
    for (const auto& l : JsonLines(r.Out)) {
        if (l["kind"] == "connected" || l["kind"] == "disconnected") {
            link.push_back(l["kind"]);
        }
        if (l["kind"] == "event" && l["path"] == "/1") {
            link.push_back(l["text"]);
        }
    }
    const std::string name = "KT80-HUB [" + hub + "]";
    EXPECT_EQ(link,
              (std::vector<std::string>{"connected", name + ": связь потеряна!", "disconnected",
                                        name + ": связь восстановлена!", "connected"}))
        << r.Out;
}

TEST_F(HubCli, AHubThatAnswersTheLoginNestedTooDeepIsRefused) {
    std::ifstream in(BinFolder() / "sim" / "hub-demo.json");
    nlohmann::ordered_json scenario = nlohmann::ordered_json::parse(in);
    scenario["hub"]["faults"]["deepLogin"] = 100000;
    WriteWholeFile(home / "deep.json", scenario.dump());
    Serve(home / "deep.json");
    const TCliResult r = RunCli({"events", "--hub", QString::fromStdString(hub), "--tls",
                                 "--trust-certificate", QString::fromStdString(fingerprint),
                                 "--login", "admin", "--json", "--seconds", "6"});
    EXPECT_EQ(r.Exit, 1) << r.Err;
    EXPECT_EQ(r.Err, "zonari-cli: hub unreachable: Error: the hub sent a message nested deeper "
                     "than 32 levels\n");
}

TEST_F(HubCli, RefusalsAreOneLineAndExitOne) {
    struct TCase {
        QStringList args;
        const char* password;
        std::string expected;
    };
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closed = "127.0.0.1:" + QString::number(probe.serverPort());
    probe.close();
    const QString at = QString::fromStdString(hub);
    const QString fp = QString::fromStdString(fingerprint);
    const std::vector<TCase> cases = {
        {{"--hub", at, "--tls", "--login", "admin"},
         "demo",
         "certificate rejected: Корневой сертификат не является доверенным. Fingerprint " +
             fingerprint},
        {{"--hub", at, "--tls", "--trust-certificate", fp, "--login", "admin"},
         "wrong",
         "login refused: "},
        {{"--hub", closed, "--login", "admin"}, "demo", "hub unreachable: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ::setenv("ZONARI_HUB_PASSWORD", c.password, 1);
        const TCliResult r = RunCli(QStringList{"scan"} + c.args);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_EQ(r.Err.rfind("zonari-cli: " + c.expected, 0), 0u) << r.Err;
    }
}

} // namespace

namespace {

TEST_F(HubCli, BadHubOptionsAreBadUsage) {
    const std::vector<std::pair<QStringList, std::string>> cases = {
        {{"--hub", "h", "--trust-certificate", "AB:CD"}, "bad --trust-certificate"},
        {{"--hub", "h:0"}, "bad --hub"},
        {{"--hub", "h", "--proxy", "p"}, "bad --proxy"},
        {{"--hub", "h", "--proxy-login", "u"}, "--proxy-login needs --proxy"},
        {{"--tls", "--serial", "/dev/null"}, "hub options need --hub"},
        {{"--hub", "h", "--serial", "/dev/null"}, "give either a line or --hub"},
        {{"--hub", "h", "--callback", "127.0.0.1:5000"}, "give either a line or --hub"},
        {{"--hub"}, "--hub needs a value"},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TCliResult r = RunCli(QStringList{"scan"} + args);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Err.rfind("zonari-cli: " + expected, 0), 0u) << r.Err;
    }
}

} // namespace
