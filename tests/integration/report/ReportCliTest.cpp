// zonari-cli report against velta-sim: the PDF and the CSV of the demo line, the report
// as text and JSON, CSV without any display, and the errors.

#include "ReportScenario.h"
#include "integration/local/CliFixture.h"
#include "support/EnvironmentScope.h"

#include <QProcess>
#include <set>

namespace {

using nlohmann::json;

class ReportCli : public CliFixture {
protected:
    std::string ServeDemoLine() {
        const fs::path scenario = WriteReportScenario(home);
        return StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    }
};

std::string ToolOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}

TEST_F(ReportCli, WritesThePdfAndTheCsvWithoutADisplay) {
    const std::string pty = ServeDemoLine();
    ASSERT_FALSE(pty.empty());
    // No display and no platform chosen: the program picks the offscreen one for the PDF.
    const TEnvironmentScope noDisplay("DISPLAY", std::nullopt);
    const TEnvironmentScope noWayland("WAYLAND_DISPLAY", std::nullopt);
    const TEnvironmentScope noPlatform("QT_QPA_PLATFORM", std::nullopt);
    const fs::path pdf = home / "site report.pdf";
    const fs::path csv = home / "site report.csv";
    const TCliResult r = RunCli({"report", "--serial", QString::fromStdString(pty), "--pdf",
                                 QString::fromStdString(pdf.string()), "--csv",
                                 QString::fromStdString(csv.string())});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(r.Out.empty()) << r.Out; // the files are the output

    const std::string info = ToolOutput("pdfinfo", {QString::fromStdString(pdf.string())});
    EXPECT_NE(info.find("Page size:"), std::string::npos) << info;
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
    const std::string text = ToolOutput("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    EXPECT_NE(text.find("Отчёт об обслуживании"), std::string::npos) << text;
    // The title may wrap anywhere on the page: compared without blanks and line breaks.
    const auto squeezed = [](std::string s) {
        std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
        return s;
    };
    EXPECT_NE(squeezed(text).find(squeezed("COM1 (" + pty + ")")), std::string::npos) << text;

    const std::string table = ReadWholeFile(csv);
    ASSERT_GT(table.size(), 3u);
    EXPECT_EQ(table.substr(0, 3), "\xEF\xBB\xBF");
    // One record per device in the device table: its path starts the record.
    for (const TReportDemoDevice& d : ReportDemoDevices()) {
        EXPECT_NE(table.find("\r\n/0/1/" + std::to_string(d.Address) + ";" +
                             std::to_string(d.Address) + ";" + std::to_string(d.Type) + ";"),
                  std::string::npos)
            << d.Address;
    }
}

TEST_F(ReportCli, CsvNeedsNoGraphicalPlatform) {
    const std::string pty = ServeDemoLine();
    ASSERT_FALSE(pty.empty());
    // A platform that cannot start here: any GUI application would abort the program.
    const TEnvironmentScope noDisplay("DISPLAY", std::nullopt);
    const TEnvironmentScope noWayland("WAYLAND_DISPLAY", std::nullopt);
    const TEnvironmentScope xcb("QT_QPA_PLATFORM", "xcb");
    const fs::path csv = home / "report.csv";
    const TCliResult r = RunCli({"report", "--serial", QString::fromStdString(pty), "--csv",
                                 QString::fromStdString(csv.string())});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(fs::exists(csv));
}

TEST_F(ReportCli, JsonAndTextTellTheSameSummary) {
    const std::string pty = ServeDemoLine();
    ASSERT_FALSE(pty.empty());
    // A lower limit in the settings file flags every detector that reads 22.5 as well.
    WriteWholeFile(home / "zonari.ini", "[Report]\r\nDustinessLimit=20\r\n");
    const TCliResult r = RunCli({"report", "--serial", QString::fromStdString(pty), "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const json report = json::parse(r.Out);
    EXPECT_EQ(report["dustinessLimit"], 20.0);
    ASSERT_EQ(report["devices"].size(), ReportDemoDevices().size());
    std::set<std::string> dusty;
    std::set<std::string> lost;
    for (const auto& item : report["attention"]) {
        if (item["kind"] == "dusty") {
            dusty.insert(item["path"].get<std::string>());
        } else if (item["kind"] == "lost") {
            lost.insert(item["path"].get<std::string>());
        }
    }
    EXPECT_TRUE(dusty.count("/0/1/10/3"));
    EXPECT_TRUE(dusty.count("/0/1/8/3"));
    EXPECT_GT(dusty.size(), 2u);
    // The device that went away five seconds after the start is lost by the time the scan
    // ends: the search alone takes longer than that.
    EXPECT_EQ(lost, std::set<std::string>{"/0/1/2"});

    const TCliResult text = RunCli({"report", "--serial", QString::fromStdString(pty)});
    ASSERT_EQ(text.Exit, 0) << text.Err;
    EXPECT_EQ(text.Out.rfind("Отчёт об обслуживании: COM1 (" + pty + ")\n", 0), 0u) << text.Out;
    EXPECT_NE(text.Out.find("Требует внимания"), std::string::npos);
    EXPECT_NE(text.Out.find("/0/1/10/3"), std::string::npos);
}

TEST_F(ReportCli, AFileThatCannotBeWrittenIsAnError) {
    const std::string pty = ServeDemoLine();
    ASSERT_FALSE(pty.empty());
    const TCliResult r =
        RunCli({"report", "--serial", QString::fromStdString(pty), "--csv",
                QString::fromStdString((home / "no" / "such" / "r.csv").string())});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("cannot write"), std::string::npos) << r.Err;
    const TCliResult usage = RunCli({"report", "--serial", "/dev/null", "--pdf"});
    EXPECT_EQ(usage.Exit, 2);
    const TCliResult notForScan = RunCli({"scan", "--serial", "/dev/null", "--csv", "x.csv"});
    EXPECT_EQ(notForScan.Exit, 2);
}

} // namespace
