// The line-quality section of zonari-cli report against velta-sim with spoiled checksums:
// each device's figures are the session's counters (checked against velta-sim's own), a
// device whose checksum errors are above the limit is named in the summary while a clean
// one is not, and the CSV reads back as the JSON.

#include "ReportCsvRead.h"
#include "integration/local/CliFixture.h"
#include "report/ReportTexts.h"

#include <fstream>
#include <set>

namespace {

using nlohmann::json;

const json* EntryAt(const json& list, const std::string& path) {
    for (const auto& entry : list) {
        if (entry["path"] == path) {
            return &entry;
        }
    }
    return nullptr;
}

// The demo line's devices 1 and 6; device 6 spoils the checksum of almost a third of its
// answers, far above the default limit of 5 % even over the few dozen requests of a run.
fs::path WriteSpoilingScenario(const fs::path& home) {
    const fs::path path = WriteDemoLineScenario(home, {1, 6});
    json scenario = json::parse(ReadWholeFile(path));
    for (auto& device : scenario["devices"]) {
        if (device["address"] == 6) {
            device["faults"] = {{"corruptCrc", 0.3}};
        }
    }
    std::ofstream(path) << scenario.dump(1);
    return path;
}

TEST_F(CliFixture, ReportLineQualityIsTheSessionsCountersAndNamesTheSpoilingDevice) {
    const fs::path scenario = WriteSpoilingScenario(home);
    GiveTheSimulatorTimeToAnswer();
    const fs::path simStats = home / "sim-stats.json";
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string()),
                                      "--stats-file", QString::fromStdString(simStats.string())});
    ASSERT_FALSE(pty.empty());
    const fs::path csv = home / "quality.csv";
    const TCliResult r = RunCli({"report", "--serial", QString::fromStdString(pty), "--json",
                                 "--csv", QString::fromStdString(csv.string())});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const json report = json::parse(r.Out);
    ASSERT_TRUE(report.contains("lineQuality")) << r.Out;
    const json& quality = report["lineQuality"];
    // The line first, then its devices in the report's order.
    ASSERT_EQ(quality.size(), 3u) << quality.dump();
    EXPECT_EQ(quality[0]["path"], "/0/1");
    EXPECT_EQ(quality[1]["path"], "/0/1/1");
    EXPECT_EQ(quality[2]["path"], "/0/1/6");
    const auto figure = [](const json& entry, EReportText caption) {
        return std::stoi(entry["figures"].at(ReportText(caption)).get<std::string>());
    };

    // velta-sim writes its final counters when it ends: stopped now, they hold every
    // request of the run (its rewrites every second may lag on a loaded machine).
    sims.back()->terminate();
    ASSERT_TRUE(sims.back()->waitForFinished(10000));
    const json sim = json::parse(ReadWholeFile(simStats));
    const json& clean = *EntryAt(quality, "/0/1/1");
    const json& spoiling = *EntryAt(quality, "/0/1/6");
    EXPECT_EQ(figure(clean, EReportText::QualityCrcErrors), 0);
    EXPECT_EQ(figure(clean, EReportText::QualityLost), 0);
    EXPECT_GT(figure(clean, EReportText::QualityPolls), 0);
    // The counters are read when the report is made; the line runs on while the program
    // writes its files and closes, so velta-sim sees more: on a loaded machine that takes
    // a while, at a fast line's dozens of polls a second. A small part of the run, though.
    const auto upTo = [](int reported, int onTheWire) {
        return reported <= onTheWire && onTheWire <= reported + reported / 5 + 3;
    };
    const int spoiled = sim["corruptedCrcByAddress"].value("6", 0);
    EXPECT_GT(figure(spoiling, EReportText::QualityCrcErrors), 0);
    EXPECT_TRUE(upTo(figure(spoiling, EReportText::QualityCrcErrors), spoiled)) << spoiled;
    EXPECT_TRUE(upTo(figure(quality[0], EReportText::QualityCrcErrors), sim["corruptedCrc"]));
    EXPECT_TRUE(upTo(figure(quality[0], EReportText::QualityPolls), sim["byCommand"]["1"]));
    EXPECT_FALSE(
        quality[0]["figures"].at(ReportText(EReportText::QualityBusy)).get<std::string>().empty());

    // The summary names the spoiling device for its checksum errors, never the clean one.
    std::set<std::string> named;
    for (const auto& item : report["attention"]) {
        if (item["kind"] == "quality") {
            named.insert(item["path"].get<std::string>());
            if (item["path"] == "/0/1/6") {
                EXPECT_NE(item["detail"].get<std::string>().find(
                              ReportText(EReportText::QualityCrcRatio) + " "),
                          std::string::npos)
                    << item.dump();
            }
        }
    }
    EXPECT_EQ(named, std::set<std::string>{"/0/1/6"});
    EXPECT_TRUE(clean["attention"].is_null());
    EXPECT_TRUE(clean["noCounters"].is_null());

    // The CSV's line-quality table holds the same figures.
    const std::string text = ReadWholeFile(csv);
    ASSERT_GT(text.size(), 3u);
    const auto rows = CsvTable(ParseCsv(text.substr(3)), ReportText(EReportText::LineQuality));
    ASSERT_EQ(rows.size(), quality.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at(ReportText(EReportText::ColPath)), quality[i]["path"]);
        for (const auto& [caption, value] : quality[i]["figures"].items()) {
            EXPECT_EQ(rows[i].at(caption), value.get<std::string>()) << caption;
        }
    }
}

} // namespace
