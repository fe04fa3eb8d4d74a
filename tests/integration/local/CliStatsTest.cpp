// zonari-cli's line-quality statistics against velta-sim: `stats --json` and the "stats"
// of each device in `scan --json`, compared with the faults velta-sim applied.

#include "CliFixture.h"

#include <fstream>
#include <thread>

namespace {

using nlohmann::json;

// Returns a pointer into `list` to the first device whose "address" equals `address`, or nullptr
// when none matches; the pointer is only good while `list` lives and is not changed.
const json* DeviceAt(const json& list, int address) {
    for (const auto& device : list) {
        if (device["address"] == address) {
            return &device;
        }
    }
    return nullptr;
}

// The demo line's devices 1 and 6; device 6 spoils a share of its answers' checksums.
fs::path WriteSpoilingScenario(const fs::path& home) {
    // Reads back the scenario file just written, marks device 6 with a `corruptCrc` fault of 0.1
    // and writes it over the same path, so velta-sim sees the fault when it loads the file.
    const fs::path path = WriteDemoLineScenario(home, {1, 6});
    json scenario = json::parse(ReadWholeFile(path));
    for (auto& device : scenario["devices"]) {
        if (device["address"] == 6) {
            device["faults"] = {{"corruptCrc", 0.1}};
        }
    }
    // The temporary stream truncates the file and closes at the end of this statement, so the
    // whole text is on disk before the path is handed to velta-sim.
    std::ofstream(path) << scenario.dump(1);
    return path;
}

TEST_F(CliFixture, StatsCountsTheLinesRequestsAndTheSpoiledAnswersOfEachDevice) {
    const fs::path scenario = WriteSpoilingScenario(home);
    // velta-sim rewrites its own counters here every second; the test compares them with what
    // zonari-cli reports.
    const fs::path simStats = home / "sim-stats.json";
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string()),
                                      "--stats-file", QString::fromStdString(simStats.string())});
    ASSERT_FALSE(pty.empty());
    const TCliResult r =
        RunCli({"stats", "--serial", QString::fromStdString(pty), "--seconds", "6", "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const json out = json::parse(r.Out);
    EXPECT_EQ(out["line"], "COM1");
    const json& line = out["stats"];
    EXPECT_GT(line["polls"].get<double>(), 0);
    EXPECT_GT(line["pollsPerSecond"].get<double>(), 0);
    EXPECT_GT(line["busyRatio"].get<double>(), 0);
    EXPECT_LE(line["busyRatio"].get<double>(), 1);
    // Accepts any wall time from 3 to 9 seconds for the 6-second run, which leaves room for
    // start-up and for a loaded machine.
    EXPECT_NEAR(line["wallSeconds"].get<double>(), 6.0, 3.0);

    // The line keeps polling from the statistics printed until the program has closed it:
    // velta-sim counts up to `after` requests more. Its counters are rewritten every second,
    // so the run's last requests reach them a rewrite or two later (later when loaded).
    constexpr int after = 3;
    // velta-sim may count a few more requests than zonari-cli reported, never fewer. For example,
    // ours = 100 passes for sims = 100 to 103 and fails for 99 or 104.
    const auto within = [](int ours, int sims) { return sims >= ours && sims <= ours + after; };
    json sim;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Rereads velta-sim's counters every 500 ms until its poll count reaches ours or 30 s pass.
    // `value("1", 0)` gives 0 while the key is absent, so an early file keeps the loop waiting.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sim = json::parse(ReadWholeFile(simStats));
    } while (sim["byCommand"].value("1", 0) < line["polls"].get<int>() &&
             std::chrono::steady_clock::now() < deadline);
    const json* healthy = DeviceAt(out["devices"], 1);
    const json* spoiling = DeviceAt(out["devices"], 6);
    ASSERT_NE(healthy, nullptr) << r.Out;
    ASSERT_NE(spoiling, nullptr) << r.Out;
    EXPECT_EQ((*healthy)["stats"]["crcErrors"], 0);
    EXPECT_EQ((*healthy)["stats"]["found"], 1);
    // Counts 0 when velta-sim recorded no spoiled answer for address 6, which the next check
    // rejects.
    const int spoiled = sim["corruptedCrcByAddress"].value("6", 0);
    EXPECT_GT(spoiled, 0);
    EXPECT_PRED2(within, (*spoiling)["stats"]["crcErrors"].get<int>(), spoiled);
    EXPECT_PRED2(within, line["crcErrors"].get<int>(), sim["corruptedCrc"].get<int>());
    // Every poll on the wire, those of the search to empty addresses included.
    EXPECT_PRED2(within, line["polls"].get<int>(), sim["byCommand"]["1"].get<int>());
    for (const json* device : {healthy, spoiling}) {
        const json& s = (*device)["stats"];
        // A device's polls plus commands must match velta-sim's per-address request count.
        // velta-sim keys that count by the address as decimal text.
        EXPECT_PRED2(within, s["polls"].get<int>() + s["commands"].get<int>(),
                     sim["byAddress"].value(std::to_string((*device)["address"].get<int>()), 0));
        EXPECT_GT(s["latencyUs"]["count"].get<int>(), 0);
        // The latency summary must be ordered: min ≤ mean ≤ max.
        EXPECT_LE(s["latencyUs"]["min"].get<double>(), s["latencyUs"]["mean"].get<double>());
        EXPECT_LE(s["latencyUs"]["mean"].get<double>(), s["latencyUs"]["max"].get<double>());
    }
}

TEST_F(CliFixture, StatsTextHasTheLineAndEachDevice) {
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    const TCliResult r =
        RunCli({"stats", "--serial", QString::fromStdString(pty), "--seconds", "3"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // `rfind` with position 0 only matches at the start, so this checks that the output begins
    // with the line's name.
    EXPECT_EQ(r.Out.rfind("COM1: ", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find("polls per second, line busy "), std::string::npos) << r.Out;
    // The device's path opens a line of its own, and its statistics follow it, indented by two
    // spaces.
    EXPECT_NE(r.Out.find("\n/0/1/1 "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\n  polls "), std::string::npos) << r.Out;
}

TEST_F(CliFixture, ScanGivesEachDeviceItsStatistics) {
    const fs::path scenario = WriteDemoLineScenario(home, {1, 6});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    const TCliResult r = RunCli({"scan", "--serial", QString::fromStdString(pty), "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const json tree = json::parse(r.Out);
    for (int address : {1, 6}) {
        const json* device = DeviceAt(tree["devices"], address);
        ASSERT_NE(device, nullptr);
        const json& s = (*device)["stats"];
        ASSERT_TRUE(s.is_object()) << device->dump();
        // Every element was read: the device answered commands as well as polls.
        EXPECT_GT(s["polls"].get<int>(), 0);
        EXPECT_GT(s["commands"].get<int>(), 0);
        EXPECT_GT(s["answers"].get<int>(), 0);
        EXPECT_EQ(s["found"], 1);
        EXPECT_EQ(s["lost"], 0);
    }
    // The same velta-sim is still serving the pty, so a second scan runs without restarting it,
    // this time in text form.
    const TCliResult text = RunCli({"scan", "--serial", QString::fromStdString(pty)});
    ASSERT_EQ(text.Exit, 0) << text.Err;
    EXPECT_NE(text.Out.find("\n  line quality: polls "), std::string::npos) << text.Out;
}

TEST_F(CliFixture, StatsOverAHubIsRefused) {
    // A hub gives no line to measure, so `stats` ends with exit 2 and says why.
    const TCliResult r = RunCli({"stats", "--hub", "127.0.0.1:1"});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("stats needs a line"), std::string::npos) << r.Err;
}

} // namespace
