// zonari-cli report over velta-sim's hub over TLS: every device behind the hub, in tree
// order, with the site named by the hub.

#include "integration/local/CliFixture.h"
#include "support/EnvironmentScope.h"

namespace {

using nlohmann::json;

class ReportHubCli : public CliFixture {};

TEST_F(ReportHubCli, CoversEveryDeviceBehindTheHub) {
    const std::string hub =
        StartSim({"--hub", "127.0.0.1:0", "--tls-self-signed", "-s",
                  QString::fromStdString((BinFolder() / "sim" / "hub-demo.json").string())});
    ASSERT_FALSE(hub.empty());
    // The second line: "certificate MD5 AB:CD:...".
    QProcess& sim = *sims.back();
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const std::string line = sim.readLine().trimmed().toStdString();
    ASSERT_EQ(line.rfind("certificate MD5 ", 0), 0u) << line;
    const std::string fingerprint = line.substr(std::string("certificate MD5 ").size());
    const TEnvironmentScope password("ZONARI_HUB_PASSWORD", "demo");

    const fs::path csv = home / "hub.csv";
    const TCliResult r =
        RunCli({"report", "--hub", QString::fromStdString(hub), "--tls", "--trust-certificate",
                QString::fromStdString(fingerprint), "--login", "admin", "--json", "--csv",
                QString::fromStdString(csv.string())});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const json report = json::parse(r.Out);
    EXPECT_EQ(report["site"], "hub " + hub);
    std::vector<std::string> paths;
    for (const auto& d : report["devices"]) {
        paths.push_back(d["path"]);
        EXPECT_FALSE(d["lost"].get<bool>()) << paths.back();
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/1/1/1", "/1/1/2", "/1/1/3", "/1/2/4", "/1/2/6",
                                               "/1/2/12", "/1/3/3", "/1/3/3/1", "/1/3/3/2"}));
    EXPECT_EQ(report["devices"][0]["static"]["monitor"], 12);
    EXPECT_TRUE(report["lostDuringRun"].empty());
    // The sensor channels behind the console send state word 0: their rows read "OK" and
    // call for no attention.
    std::size_t sensorRows = 0;
    for (const auto& d : report["devices"]) {
        for (const auto& e : d["elements"]) {
            for (const auto& row : e["rows"]) {
                if (row["name"] == "Состояние извещателя") {
                    ++sensorRows;
                    EXPECT_EQ(row["value"].get<std::string>(), "OK") << e["path"];
                }
            }
        }
    }
    EXPECT_EQ(sensorRows, 2u);
    for (const auto& a : report["attention"]) {
        EXPECT_NE(a["kind"], "sensor") << a.dump();
    }
    // A hub passes only its raw commands' answers: no device has counters, and the
    // line-quality section says so for each instead of showing zeros.
    ASSERT_TRUE(report.contains("lineQuality"));
    std::vector<std::string> uncounted;
    for (const auto& q : report["lineQuality"]) {
        uncounted.push_back(q["path"]);
        EXPECT_TRUE(q["figures"].empty()) << q.dump();
        EXPECT_TRUE(q["noCounters"].is_string()) << q.dump();
    }
    EXPECT_EQ(uncounted, paths);
    const std::string table = ReadWholeFile(csv);
    for (const std::string& path : paths) {
        EXPECT_NE(table.find("\r\n" + path + ";"), std::string::npos) << path;
    }
}

} // namespace
