// The service report of the demo line read from velta-sim over a pseudo-terminal: every
// device with its type, versions and static information, the summary of what needs
// attention, the device that went away, and the CSV and PDF written from it.

#include "ReportCsvRead.h"
#include "ReportScenario.h"
#include "SimScenarioJson.h"
#include "VeltaSim.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "descriptions/StateParser.h"
#include "local/LineScan.h"
#include "local/LocalDataSource.h"
#include "report/LostDeviceLog.h"
#include "report/ReportBuilder.h"
#include "report/ReportCsv.h"
#include "report/ReportPdf.h"
#include "report/ReportQuality.h"
#include "report/ReportSettings.h"
#include "report/ReportTexts.h"
#include "report/StateKinds.h"
#include "support/FileContent.h"
#include "support/LocalSourceTest.h"
#include "support/PumpEvents.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string PdfText(const fs::path& pdf) {
    QProcess p;
    p.start("pdftotext", {QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}

int PdfPages(const fs::path& pdf) {
    QProcess p;
    p.start("pdfinfo", {QString::fromStdString(pdf.string())});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return -1;
    }
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("Pages:")) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

class ServiceReport : public TLocalSourceTest {
protected:
    void TearDown() override {
        lostLog.reset();
        TLocalSourceTest::TearDown();
        sim.reset();
    }

    // Scans COM3 served by velta-sim with the report's scenario, waits until the device
    // that goes away is lost, and builds the report with the default dustiness limit.
    void ReadTheLine() {
        sim = std::make_unique<TVeltaSim>(
            LoadSimScenarioFile(WriteReportScenario(temp.Path()).string()));
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        ASSERT_TRUE(
            TRegistryStore::Default().WriteString(PortRegistryKey(3), "DEVICE", sim->SlavePath()));
        lostLog = std::make_unique<TLostDeviceLog>(controller());
        ASSERT_TRUE(local->AddComLine(3, PT_Velta, 9600, false));
        TLineScan scan(controller(), *local, 3);
        std::optional<bool> finished;
        scan.OnFinished = [&](bool complete) { finished = complete; };
        scan.Start();
        ASSERT_TRUE(PumpUntil([&] { return finished.has_value(); }, std::chrono::seconds(180)));
        // The device went away five seconds after the start; the line notices it in its time.
        ASSERT_TRUE(
            PumpUntil([&] { return !lostLog->Entries().empty(); }, std::chrono::seconds(60)));
        const auto devices = scan.Devices();
        TReportInput input;
        input.Site = "COM3 (velta-sim)";
        input.DustinessLimit = DefaultDustinessLimit;
        input.LostDuringRun = lostLog->Entries();
        const std::vector<const TDevice*> listed(devices.begin(), devices.end());
        // The session runs on while the report is made: its counters are taken just before
        // and just after, and the report's lie between.
        qualityBefore = local->LineQuality(3);
        input.LineQuality = CollectReportQuality(controller(), listed, TQualityLimits{});
        qualityAfter = local->LineQuality(3);
        const TStateKinds states(TStateParser::Tables());
        report = BuildServiceReport(listed, std::move(input), states);
    }

    std::set<std::string> AttentionPaths(EReportAttention kind) const {
        std::set<std::string> paths;
        for (const TReportAttentionItem& item : report.Attention) {
            if (item.Kind == kind) {
                paths.insert(item.Path);
            }
        }
        return paths;
    }

    const TTempFolder temp;
    std::unique_ptr<TVeltaSim> sim;
    std::unique_ptr<TLostDeviceLog> lostLog;
    TServiceReport report;
    std::optional<TLineQualitySnapshot> qualityBefore;
    std::optional<TLineQualitySnapshot> qualityAfter;
};

TEST_F(ServiceReport, ListsEveryDeviceAndWhatNeedsAttention) {
    ASSERT_NO_FATAL_FAILURE(ReadTheLine());

    // Every device of the line, with its type and version, in address order.
    ASSERT_EQ(report.Devices.size(), ReportDemoDevices().size());
    for (std::size_t i = 0; i < report.Devices.size(); ++i) {
        const TReportDevice& d = report.Devices[i];
        const TReportDemoDevice& expected = ReportDemoDevices()[i];
        EXPECT_EQ(d.Address, expected.Address);
        EXPECT_EQ(d.Path, "/0/3/" + std::to_string(expected.Address));
        EXPECT_EQ(d.Type, expected.Type) << d.Path;
        EXPECT_EQ(d.Version, expected.Version) << d.Path;
        EXPECT_FALSE(d.Name.empty()) << d.Path;
        EXPECT_EQ(d.Lost, expected.Address == ReportLostAddress) << d.Path;
        EXPECT_EQ(d.Loader, expected.Address == 14) << d.Path;
    }
    // Static information as the devices report it.
    const TReportDevice& panel = report.Devices[0];
    EXPECT_EQ(panel.SubVersion, 3);
    EXPECT_EQ(panel.ConfigVersion, 310);
    EXPECT_EQ(panel.ConfigMinVersion, 300);
    EXPECT_EQ(panel.MonitorVersion, 12);
    EXPECT_EQ(report.Devices[3].MonitorVersion, 9);
    EXPECT_EQ(report.Devices[3].ConfigVersion, 120);
    EXPECT_EQ(report.Devices[1].ConfigVersion, -1);

    // Loops with their states and values.
    const TReportElement& armed = panel.Elements.at(0);
    EXPECT_EQ(armed.Path, "/0/3/1/1");
    EXPECT_EQ(armed.State, "ВЗЯТ");
    ASSERT_GE(armed.Rows.size(), 2u);
    EXPECT_EQ(armed.Rows[1].Value, "507");
    EXPECT_EQ(panel.Elements.at(2).State, "ОБРЫВ");

    // Alarms and faults, not news: the broken loop and the loop on alert; armed, normal
    // and disarmed loops are not listed.
    const std::set<std::string> states = AttentionPaths(EReportAttention::StateNotNormal);
    EXPECT_TRUE(states.count("/0/3/1/3")) << "broken loop";
    EXPECT_TRUE(states.count("/0/3/7/2")) << "loop on alert";
    for (const char* fine : {"/0/3/1/1", "/0/3/1/2", "/0/3/1/5", "/0/3/7/1"}) {
        EXPECT_FALSE(states.count(fine)) << fine;
    }
    // Only the detector above the limit; the others read 22.5.
    EXPECT_EQ(AttentionPaths(EReportAttention::Dusty), std::set<std::string>{"/0/3/10/3"});
    // The sensors whose state word has flags set (word 17 on loop 2 of device 8); those
    // whose word is 0 are fine.
    const std::set<std::string> sensors = AttentionPaths(EReportAttention::SensorFault);
    EXPECT_TRUE(sensors.count("/0/3/8/2"));
    EXPECT_FALSE(sensors.count("/0/3/8/6"));
    EXPECT_FALSE(sensors.count("/0/3/10/2"));
    // The note names the flags as the channel's own row shows them.
    for (const TReportAttentionItem& item : report.Attention) {
        if (item.Kind == EReportAttention::SensorFault) {
            EXPECT_EQ(item.Detail, "Состояние извещателя: Пожар, Общая неисправность канала");
        }
    }
    // The device in its firmware loader guards nothing: it needs attention.
    EXPECT_EQ(AttentionPaths(EReportAttention::InLoader), std::set<std::string>{"/0/3/14"});
    // The device that went away, once.
    EXPECT_EQ(AttentionPaths(EReportAttention::DeviceLost), std::set<std::string>{"/0/3/2"});
    ASSERT_FALSE(report.LostDuringRun.empty());
    EXPECT_EQ(report.LostDuringRun[0].Path, "/0/3/2");
    EXPECT_EQ(report.LostDuringRun[0].Type, 1);
    EXPECT_FALSE(report.LostDuringRun[0].FoundAgain);
}

TEST_F(ServiceReport, LineQualityIsTheSessionsCounters) {
    ASSERT_NO_FATAL_FAILURE(ReadTheLine());
    ASSERT_TRUE(qualityBefore.has_value());
    ASSERT_TRUE(qualityAfter.has_value());
    ASSERT_TRUE(report.LineQuality.has_value());
    const std::vector<TReportQualityEntry>& entries = *report.LineQuality;
    // The line, then every device in the report's order.
    ASSERT_EQ(entries.size(), report.Devices.size() + 1);
    EXPECT_EQ(entries[0].Path, "/0/3");
    const auto between = [](const TReportQualityEntry& entry, EReportText caption,
                            std::uint64_t before, std::uint64_t after) {
        for (const auto& [name, value] : entry.Figures) {
            if (name == ReportText(caption)) {
                const std::uint64_t shown = std::stoull(value);
                return before <= shown && shown <= after;
            }
        }
        return false;
    };
    const auto check = [&](const TReportQualityEntry& entry, const TQualityCounters& before,
                           const TQualityCounters& after) {
        EXPECT_TRUE(entry.NoCounters.empty()) << entry.Path;
        EXPECT_TRUE(between(entry, EReportText::QualityPolls, before.Polls, after.Polls))
            << entry.Path;
        EXPECT_TRUE(between(entry, EReportText::QualityMisses, before.Misses, after.Misses))
            << entry.Path;
        EXPECT_TRUE(
            between(entry, EReportText::QualityCrcErrors, before.CrcErrors, after.CrcErrors))
            << entry.Path;
        EXPECT_TRUE(between(entry, EReportText::QualityLost, before.Lost, after.Lost))
            << entry.Path;
    };
    check(entries[0], qualityBefore->Line, qualityAfter->Line);
    EXPECT_GT(qualityBefore->Line.Polls, 0u);
    for (std::size_t i = 0; i < report.Devices.size(); ++i) {
        const TReportQualityEntry& entry = entries[i + 1];
        EXPECT_EQ(entry.Path, report.Devices[i].Path);
        const auto address = static_cast<std::size_t>(report.Devices[i].Address);
        check(entry, qualityBefore->Devices[address], qualityAfter->Devices[address]);
    }
    // The device that went away is named for it in the line-quality findings as well.
    EXPECT_TRUE(AttentionPaths(EReportAttention::LineQuality).count("/0/3/2"));
}

TEST_F(ServiceReport, CsvReadsBackAsTheReportsTables) {
    ASSERT_NO_FATAL_FAILURE(ReadTheLine());
    const fs::path csv = temp.Path() / "report.csv";
    std::string error;
    ASSERT_TRUE(WriteReportCsv(report, csv.string(), error)) << error;
    const std::string text = ReadWholeFile(csv);
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const auto records = ParseCsv(text.substr(3));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], (std::vector<std::string>{ReportText(EReportText::Title), report.Site}));

    const auto devices = CsvTable(records, ReportText(EReportText::Devices));
    ASSERT_EQ(devices.size(), report.Devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        auto cell = [&](EReportText column) { return devices[i].at(ReportText(column)); };
        EXPECT_EQ(cell(EReportText::ColPath), report.Devices[i].Path);
        EXPECT_EQ(cell(EReportText::ColType), std::to_string(report.Devices[i].Type));
        EXPECT_EQ(cell(EReportText::ColName), report.Devices[i].Name);
    }
    EXPECT_EQ(devices[0].at(ReportText(EReportText::ColConfig)), "3.10");
    EXPECT_EQ(devices[0].at(ReportText(EReportText::ColMonitor)), "0.12");
    EXPECT_EQ(devices[1].at(ReportText(EReportText::ColConfig)), "");

    const auto attention = CsvTable(records, ReportText(EReportText::Attention));
    ASSERT_EQ(attention.size(), report.Attention.size());
    std::set<std::string> dusty;
    for (const auto& row : attention) {
        if (row.at(ReportText(EReportText::ColKind)) == ReportText(EReportText::KindDusty)) {
            dusty.insert(row.at(ReportText(EReportText::ColPath)));
            EXPECT_NE(row.at(ReportText(EReportText::ColDetail)).find("85.5"), std::string::npos);
        }
    }
    EXPECT_EQ(dusty, std::set<std::string>{"/0/3/10/3"});

    // Every row of every element, each on its own record.
    std::size_t rows = 0;
    for (const TReportDevice& d : report.Devices) {
        for (const TReportElement& e : d.Elements) {
            rows += std::max<std::size_t>(e.Rows.size(), 1);
        }
    }
    EXPECT_EQ(CsvTable(records, ReportText(EReportText::Elements)).size(), rows);
}

TEST_F(ServiceReport, PdfHoldsTheTitleAndTheDevices) {
    ASSERT_NO_FATAL_FAILURE(ReadTheLine());
    const fs::path pdf = temp.Path() / "report.pdf";
    std::string error;
    ASSERT_TRUE(WriteReportPdf(report, pdf.string(), error)) << error;
    EXPECT_GT(PdfPages(pdf), 0);
    // Texts may wrap anywhere in their cells: compared without blanks and line breaks.
    const auto squeezed = [](std::string s) {
        std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
        return s;
    };
    const std::string text = squeezed(PdfText(pdf));
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(squeezed(ReportText(EReportText::Title))), std::string::npos);
    EXPECT_NE(text.find("COM3(velta-sim)"), std::string::npos);
    for (const TReportDevice& d : report.Devices) {
        EXPECT_NE(text.find(squeezed(d.Name)), std::string::npos) << d.Name;
    }
    // An unwritable place is told, not ignored.
    EXPECT_FALSE(WriteReportPdf(report, (temp.Path() / "no" / "such.pdf").string(), error));
    EXPECT_FALSE(error.empty());
}

} // namespace
