// Two visits of a site against velta-sim: a report, then a device taken away, one
// firmware changed, one loop broken and one detector dustier, a second report, and both
// the second report and zonari-cli compare name exactly those changes.

#include "integration/local/CliFixture.h"

#include <QProcess>
#include <set>
#include <tuple>

namespace {

using nlohmann::json;

constexpr const char* SiteName = "Школа 5";

// The site's line: devices 1, 7, 8 and 10 of the demo line, none of them going away.
fs::path FirstVisitScenario(const fs::path& folder) {
    return WriteDemoLineScenario(folder, {1, 7, 8, 10});
}

// The same line three months later: device 7 is gone, device 8 runs firmware 4.00 in place
// of 4.10, loop 1 of device 1 is broken and detector 3 of device 10 reads 40 % of dust.
fs::path SecondVisitScenario(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path path = WriteDemoLineScenario(folder, {1, 8, 10});
    json scenario;
    {
        std::ifstream in(path);
        scenario = json::parse(in);
    }
    for (auto& device : scenario["devices"]) {
        const int address = device["address"];
        if (address == 8) {
            device["version"] = 400;
        }
        for (auto& element : device["elements"]) {
            if (address == 1 && element["id"] == 1) {
                element["states"] = json::array({6}); // a broken loop
            }
            if (address == 10 && element["id"] == 3) {
                element["cmd87"]["21"] = 40.0; // the detector's dustiness
            }
        }
    }
    std::ofstream(path) << scenario.dump(1);
    return path;
}

// kind, path, what; findings still open are no change and are left out.
using TChange = std::tuple<std::string, std::string, std::string>;

std::set<TChange> ChangesOf(const json& changes) {
    std::set<TChange> out;
    for (const json& c : changes) {
        if (c["kind"] != "findingOpen") {
            const std::string what =
                c["kind"] == "row" ? c["rowKind"].get<std::string>() : c["what"].get<std::string>();
            out.insert({c["kind"], c["path"], what});
        }
    }
    return out;
}

const std::set<TChange>& MadeChanges() {
    static const std::set<TChange> made{
        {"deviceRemoved", "/0/1/7", ""},
        {"firmware", "/0/1/8", "version"},
        {"row", "/0/1/10/3", "dustiness"},
        {"findingNew", "/0/1/1/1", "state"},
    };
    return made;
}

std::string ToolOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}

class SnapshotCli : public CliFixture {
protected:
    // A report of the line velta-sim serves from the scenario; its JSON.
    json Visit(const fs::path& scenario, const QStringList& extra = {}) {
        const std::string pty =
            StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
        EXPECT_FALSE(pty.empty());
        const TCliResult r = RunCli(QStringList{"report", "--serial", QString::fromStdString(pty),
                                                "--site", SiteName, "--json"} +
                                    extra);
        // The line is left before the next visit.
        sims.back()->terminate();
        sims.back()->waitForFinished(5000);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return r.Exit == 0 ? json::parse(r.Out) : json();
    }
};

TEST_F(SnapshotCli, TheSecondVisitNamesExactlyWhatChanged) {
    // No line-quality change but velta-sim's own: a late answer on a loaded machine is one.
    GiveTheSimulatorTimeToAnswer();
    const json first = Visit(FirstVisitScenario(home));
    ASSERT_TRUE(first.is_object());
    EXPECT_TRUE(first["changes"].is_null()); // the site's first snapshot
    const std::string firstSnapshot = first["snapshot"];
    const fs::path siteFolder = home / "zonari-snapshots" / SiteName;
    EXPECT_EQ(fs::path(firstSnapshot).parent_path(), siteFolder);

    const fs::path pdf = home / "second visit.pdf";
    const json second =
        Visit(SecondVisitScenario(home / "later"), {"--pdf", QString::fromStdString(pdf.string())});
    ASSERT_TRUE(second.is_object());
    const std::string secondSnapshot = second["snapshot"];
    EXPECT_NE(secondSnapshot, firstSnapshot);
    ASSERT_TRUE(second["changes"].is_object());
    EXPECT_EQ(second["changes"]["old"], first["created"]);
    EXPECT_EQ(ChangesOf(second["changes"]["changes"]), MadeChanges()) << second["changes"].dump(1);
    for (const json& c : second["changes"]["changes"]) {
        if (c["kind"] == "firmware") {
            EXPECT_EQ(c["old"], "4.10");
            EXPECT_EQ(c["new"], "4.00");
        }
    }
    // The first snapshot is still as it was, beside the second.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(siteFolder)) {
        ++files;
    }
    EXPECT_EQ(files, 2u);

    // The report's PDF opens with the changes since the first visit. Texts may wrap
    // anywhere in their cells: compared without blanks and line breaks.
    const auto squeezed = [](std::string s) {
        std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
        return s;
    };
    const std::string text =
        squeezed(ToolOutput("pdftotext", {QString::fromStdString(pdf.string()), "-"}));
    const auto since = text.find(squeezed("Изменения с " + first["created"].get<std::string>()));
    EXPECT_NE(since, std::string::npos) << text;
    EXPECT_LT(since, text.find("Требуетвнимания")) << text;
    // The device taken away is named only there, as it was.
    EXPECT_NE(text.find("Устройствоубрано"), std::string::npos) << text;
    EXPECT_NE(text.find("(6,3.00)"), std::string::npos) << text;

    // zonari-cli compare says the same of the two files.
    const TCliResult compared = RunCli({"compare", QString::fromStdString(firstSnapshot),
                                        QString::fromStdString(secondSnapshot), "--json"});
    ASSERT_EQ(compared.Exit, 0) << compared.Err;
    const json changes = json::parse(compared.Out);
    EXPECT_EQ(changes["site"], SiteName);
    EXPECT_EQ(ChangesOf(changes["changes"]), MadeChanges()) << compared.Out;

    const TCliResult asText = RunCli(
        {"compare", QString::fromStdString(firstSnapshot), QString::fromStdString(secondSnapshot)});
    ASSERT_EQ(asText.Exit, 0) << asText.Err;
    EXPECT_EQ(asText.Out.rfind("Изменения с " + first["created"].get<std::string>(), 0), 0u)
        << asText.Out;
    for (const char* said : {"Устройство убрано: /0/1/7", "Версия ПО изменилась: /0/1/8",
                             "Значение изменилось: /0/1/10/3", "Новое замечание: /0/1/1/1"}) {
        EXPECT_NE(asText.Out.find(said), std::string::npos) << said << "\n" << asText.Out;
    }

    const fs::path csv = home / "changes.csv";
    const TCliResult asCsv = RunCli({"compare", QString::fromStdString(firstSnapshot),
                                     QString::fromStdString(secondSnapshot), "--csv",
                                     QString::fromStdString(csv.string())});
    ASSERT_EQ(asCsv.Exit, 0) << asCsv.Err;
    EXPECT_TRUE(asCsv.Out.empty()) << asCsv.Out;
    EXPECT_NE(ReadWholeFile(csv).find("Устройство убрано;/0/1/7;"), std::string::npos);
}

TEST_F(SnapshotCli, ASnapshotOfANewerProgramIsRefused) {
    const fs::path file = home / "newer.json";
    WriteWholeFile(file, R"({"format":"zonari-snapshot","version":99,"devices":[]})");
    const TCliResult compared = RunCli(
        {"compare", QString::fromStdString(file.string()), QString::fromStdString(file.string())});
    EXPECT_EQ(compared.Exit, 1);
    EXPECT_NE(compared.Err.find("format version 99, written by a newer program"), std::string::npos)
        << compared.Err;
    // The report does not open the line when the snapshot it is to compare with is unusable.
    const TCliResult report = RunCli(
        {"report", "--serial", "/dev/null", "--compare", QString::fromStdString(file.string())});
    EXPECT_EQ(report.Exit, 1);
    EXPECT_NE(report.Err.find("newer program"), std::string::npos) << report.Err;

    const TCliResult usage = RunCli({"compare", QString::fromStdString(file.string())});
    EXPECT_EQ(usage.Exit, 2);
    EXPECT_NE(usage.Err.find("two snapshots"), std::string::npos) << usage.Err;
}

} // namespace
