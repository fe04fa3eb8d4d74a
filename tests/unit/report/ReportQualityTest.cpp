// The report's line-quality rows from the counters: the figures of a line and of a device,
// which devices the summary names (misses or checksum errors above the limits, losses),
// a device without counters, and the limits from the settings file.

#include "report/ReportQuality.h"

#include "report/ReportCsv.h"
#include "report/ReportSettings.h"
#include "report/ReportTexts.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// A map makes the comparison ignore the order of the figures. If a caption appears twice, the map
// keeps the first one.
std::map<std::string, std::string> Figures(const TReportQualityEntry& entry) {
    return {entry.Figures.begin(), entry.Figures.end()};
}

// Answers are the requests minus what failed. For example, 120 polls + 30 commands - 2 misses - 1
// checksum error gives 147. The unsigned sum relies on the cases keeping misses plus checksum
// errors no larger than the requests.
TQualityCounters Counters(std::uint64_t polls, std::uint64_t commands, std::uint64_t misses,
                          std::uint64_t crc, std::uint64_t lost) {
    TQualityCounters c;
    c.Polls = polls;
    c.Commands = commands;
    c.Misses = misses;
    c.CrcErrors = crc;
    c.Lost = lost;
    c.Answers = polls + commands - misses - crc;
    return c;
}

TEST(ReportQuality, ADevicesFiguresAreItsCounters) {
    TQualityCounters c = Counters(120, 30, 2, 1, 1);
    // Samples are added in thousandths of the shown unit. The mean (1500 + 4260) / 2 = 2880 is
    // shown as "2.9", and the maximum 4260 as "4.3".
    c.Latency.Add(1500);
    c.Latency.Add(4260);
    const TReportQualityEntry entry = DeviceQualityEntry("/0/1/5", c, TQualityLimits{});
    EXPECT_EQ(entry.Path, "/0/1/5");
    EXPECT_TRUE(entry.NoCounters.empty());
    // There is no figure for commands or answers: polls stays 120 even though 30 commands were
    // sent.
    const std::map<std::string, std::string> expected{
        {ReportText(EReportText::QualityPolls), "120"},
        {ReportText(EReportText::QualityMisses), "2"},
        {ReportText(EReportText::QualityCrcErrors), "1"},
        {ReportText(EReportText::QualityLatencyMean), "2.9"},
        {ReportText(EReportText::QualityLatencyMax), "4.3"},
        {ReportText(EReportText::QualityLost), "1"},
    };
    EXPECT_EQ(Figures(entry), expected);
    // No latency is shown as nothing, not as zero.
    const TReportQualityEntry silent =
        DeviceQualityEntry("/0/1/6", Counters(3, 0, 3, 0, 0), TQualityLimits{});
    EXPECT_EQ(Figures(silent)[ReportText(EReportText::QualityLatencyMean)], "");
    EXPECT_EQ(Figures(silent)[ReportText(EReportText::QualityLatencyMax)], "");
}

// The default limits come out of the cases. With 5 misses in 100 requests (5 %) the device is not
// named, but with 6 (6 %) it is, so a limit is crossed only when the share is strictly greater.
// The braces give the miss limit first and the checksum limit second.
TEST(ReportQuality, TheSummaryNamesDevicesAboveTheLimits) {
    struct TCase {
        const char* Name;
        TQualityCounters Counters;
        TQualityLimits Limits;
        std::vector<EReportText> Reasons; // empty: not named
    } const cases[] = {
        {"clean", Counters(100, 0, 0, 0, 0), {}, {}},
        {"misses at the limit", Counters(90, 10, 5, 0, 0), {}, {}},
        {"misses above", Counters(90, 10, 6, 0, 0), {}, {EReportText::QualityMissRatio}},
        {"commands count as requests", Counters(50, 50, 5, 5, 0), {}, {}},
        {"crc above", Counters(100, 0, 0, 6, 0), {}, {EReportText::QualityCrcRatio}},
        {"crc under a wider limit", Counters(100, 0, 0, 6, 0), {5, 10}, {}},
        {"misses over a tighter limit",
         Counters(100, 0, 2, 0, 0),
         {1, 5},
         {EReportText::QualityMissRatio}},
        {"lost once", Counters(100, 0, 0, 0, 1), {}, {EReportText::QualityLostTimes}},
        {"everything",
         Counters(10, 0, 3, 3, 2),
         {},
         {EReportText::QualityMissRatio, EReportText::QualityCrcRatio,
          EReportText::QualityLostTimes}},
        {"nothing sent", Counters(0, 0, 0, 0, 0), {0, 0}, {}},
    };
    for (const TCase& c : cases) {
        const TReportQualityEntry entry = DeviceQualityEntry("/0/1/5", c.Counters, c.Limits);
        if (c.Reasons.empty()) {
            EXPECT_EQ(entry.Attention, "") << c.Name;
            continue;
        }
        // Each reason is searched from where the previous one was found, so the reasons must
        // appear in the listed order. If a reason is not found, the start point stays put and the
        // later reasons are still checked.
        std::size_t from = 0;
        for (EReportText reason : c.Reasons) {
            const std::size_t at = entry.Attention.find(ReportText(reason), from);
            EXPECT_NE(at, std::string::npos) << c.Name << ": " << entry.Attention;
            from = at == std::string::npos ? from : at;
        }
    }
    // The share against the limit, in per cent.
    EXPECT_EQ(DeviceQualityEntry("/0/1/5", Counters(80, 0, 0, 10, 0), TQualityLimits{}).Attention,
              ReportText(EReportText::QualityCrcRatio) + " 12.5 % > 5.0 %");
}

// The busy share is 5 of 20 seconds, shown as "25.0". The poll rate is 400 polls over 20 seconds,
// shown as "20.0", so the 20 commands do not count (with them it would be 21.0).
TEST(ReportQuality, ALineHasItsTotalsBusyShareAndPollRate) {
    TLineQualitySnapshot line;
    line.Line = Counters(400, 20, 110, 4, 1);
    line.WallSeconds = 20;
    line.BusySeconds = 5;
    const auto figures = Figures(LineQualityEntry("/0/1", line));
    EXPECT_EQ(figures.at(ReportText(EReportText::QualityPolls)), "400");
    EXPECT_EQ(figures.at(ReportText(EReportText::QualityMisses)), "110");
    EXPECT_EQ(figures.at(ReportText(EReportText::QualityBusy)), "25.0");
    EXPECT_EQ(figures.at(ReportText(EReportText::QualityPollRate)), "20.0");
    // The search's misses to empty addresses are the line's, not a finding.
    EXPECT_TRUE(LineQualityEntry("/0/1", line).Attention.empty());
}

TEST(ReportQuality, ADeviceWithoutCountersSaysSoInsteadOfZeros) {
    TServiceReport report;
    TQualityCounters c = Counters(7, 0, 0, 0, 0);
    // Device /1/1/2 passes no counters, which is different from counters that are all zero.
    report.LineQuality = std::vector<TReportQualityEntry>{
        DeviceQualityEntry("/0/1/5", c, TQualityLimits{}),
        DeviceQualityEntry("/1/1/2", std::nullopt, TQualityLimits{}),
    };
    const TReportQualityEntry& none = report.LineQuality->back();
    EXPECT_TRUE(none.Figures.empty());
    EXPECT_EQ(none.NoCounters, ReportText(EReportText::QualityNoCounters));
    EXPECT_TRUE(none.Attention.empty());
    const std::string csv = ReportCsv(report);
    // The device row reads polls, misses, checksum errors, mean latency, maximum latency, lost.
    // The two latency fields are empty because no samples were taken. The device without counters
    // puts its text in the first figure column and leaves the other five empty.
    EXPECT_NE(csv.find("\r\n/0/1/5;7;0;0;;;0\r\n/1/1/2;" +
                       ReportText(EReportText::QualityNoCounters) + ";;;;;\r\n"),
              std::string::npos)
        << csv;
    // Only devices without counters: the table still has a column to say so.
    report.LineQuality->erase(report.LineQuality->begin());
    // Once the only device with figures is removed, the header has only the no-counters column, so
    // that row is just its path and the text.
    EXPECT_NE(
        ReportCsv(report).find("\r\n/1/1/2;" + ReportText(EReportText::QualityNoCounters) + "\r\n"),
        std::string::npos);
}

// The readers share one file. The dustiness key is ignored here, "2,5" is read with a comma as the
// decimal point, and 120 is refused in favour of the default.
TEST(ReportSettings, QualityLimitsFromTheSettingsFile) {
    const TTempFolder temp;
    const auto ini = temp.Path() / "zonari.ini";
    const TQualityLimits none = ReadQualityLimits(ini.string());
    EXPECT_EQ(none.MissPercent, DefaultMissRatioLimit);
    EXPECT_EQ(none.CrcErrorPercent, DefaultCrcErrorRatioLimit);
    WriteWholeFile(ini, "[Report]\r\nDustinessLimit=50\r\nMissRatioLimit=2,5\r\n"
                        "CrcErrorRatioLimit=120\r\n");
    const TQualityLimits read = ReadQualityLimits(ini.string());
    EXPECT_EQ(read.MissPercent, 2.5);
    EXPECT_EQ(read.CrcErrorPercent, DefaultCrcErrorRatioLimit);
    // Each read starts from the defaults again: the miss limit from the earlier file is not kept
    // once its key is gone.
    WriteWholeFile(ini, "[Report]\r\nCrcErrorRatioLimit=1\r\n");
    EXPECT_EQ(ReadQualityLimits(ini.string()).CrcErrorPercent, 1.0);
    EXPECT_EQ(ReadQualityLimits(ini.string()).MissPercent, DefaultMissRatioLimit);
}

} // namespace
