// What changed between two visits: the comparison of two small snapshots, one pair for each
// kind of change, and the thresholds of the settings file.

#include "report/SnapshotCompare.h"

#include "report/ReportRowKinds.h"
#include "report/ReportSettings.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The kind, not the name, decides which threshold a row is compared against.
TReportRow Row(std::string name, std::string value, std::string kind) {
    TReportRow row;
    row.Name = std::move(name);
    row.Value = std::move(value);
    row.Kind = std::move(kind);
    return row;
}

// A device at `address` of line /0/1 with one loop and its rows.
TReportDevice Device(int address, int type = 7, std::string version = "4.10") {
    // The path is built from the address, so putting a device at another address changes its path
    // as well.
    TReportDevice d;
    d.Address = address;
    d.Path = "/0/1/" + std::to_string(address);
    d.Type = type;
    // The name is built from the type, so the expected texts read "Device 7 (7, 4.10)": name, then
    // type and version in parentheses.
    d.Name = "Device " + std::to_string(type);
    d.Version = std::move(version);
    d.SubVersion = 3;
    d.MonitorVersion = 12;
    d.ConfigVersion = 310;
    d.ConfigMinVersion = 300;
    TReportElement loop;
    loop.Path = d.Path + "/1";
    loop.Name = "Loop 1";
    // Temperature has an empty kind, so the comparison never watches it.
    loop.Rows = {Row("Dustiness", "22.50 %", RowKindDustiness),
                 Row("Resistance", "4690", RowKindResistance), Row("ADC", "507", RowKindAdc),
                 Row("Supply", "12,40 V", RowKindVoltage), Row("Temperature", "21", "")};
    d.Elements.push_back(std::move(loop));
    return d;
}

TReportAttentionItem Finding(EReportAttention kind, std::string path, std::string detail) {
    // The third member is built from the path. A moved device therefore keeps the same finding
    // text apart from the path.
    return {kind, path, "Device [" + path + "]", std::move(detail)};
}

TReportQualityEntry Quality(std::string path, double missPercent, double latencyMs) {
    TReportQualityEntry q;
    q.Path = std::move(path);
    // Measures are looked up by these keys. The checksum share stays at 0 in every case.
    q.Measures = {{"missPercent", missPercent}, {"crcPercent", 0}, {"latencyMeanMs", latencyMs}};
    return q;
}

// Two devices, a finding on the second, the line's quality.
TSiteSnapshot Visit() {
    // Both visits start from this same snapshot. The finding on /0/1/8/1 is open in both, so
    // OpenBreak is expected in every case that keeps device 8 and its finding.
    TSiteSnapshot s;
    s.SiteName = "School 5";
    s.Report.Site = "COM1 (/dev/ttyUSB0)";
    s.Report.Created = "2026-03-01 10:00:00";
    s.Report.Devices = {Device(1, 0, "1.20"), Device(8)};
    s.Report.Attention = {Finding(EReportAttention::StateNotNormal, "/0/1/8/1", "State: ОБРЫВ")};
    s.Report.LineQuality =
        std::vector<TReportQualityEntry>{Quality("/0/1", 0.5, 20), Quality("/0/1/8", 0.5, 20)};
    return s;
}

// A name that is missing throws, so a mistyped row name fails the case instead of changing an
// unrelated row.
TReportRow& RowOf(TSiteSnapshot& s, std::size_t device, const std::string& name) {
    for (TReportRow& row : s.Report.Devices[device].Elements[0].Rows) {
        if (row.Name == name) {
            return row;
        }
    }
    throw std::runtime_error("no row " + name);
}

// "kind path what: old -> new" for each change.
std::vector<std::string> Described(const TSnapshotComparison& c) {
    std::vector<std::string> out;
    for (const TSnapshotChange& change : c.Changes) {
        // When What, Old or New is empty, it leaves a gap in the line, as in "deviceAdded /0/1/12
        // :  -> ...".
        out.push_back(std::string(SnapshotChangeName(change.Kind)) + " " + change.Path + " " +
                      change.What + ": " + change.Old + " -> " + change.New);
    }
    return out;
}

// An open finding is listed with the same text on both sides of the arrow.
const std::string OpenBreak = "findingOpen /0/1/8/1 state: State: ОБРЫВ -> State: ОБРЫВ";

struct TCase {
    const char* Name;
    std::function<void(TSiteSnapshot& older, TSiteSnapshot& newer)> Change;
    std::vector<std::string> Expected;
};

TEST(SnapshotCompare, NamesEachKindOfChange) {
    const TCase cases[] = {
        {"nothing changed", [](TSiteSnapshot&, TSiteSnapshot&) {}, {OpenBreak}},
        {"device added",
         [](TSiteSnapshot&, TSiteSnapshot& n) { n.Report.Devices.push_back(Device(12, 9)); },
         {"deviceAdded /0/1/12 :  -> Device 9 (9, 4.10)", OpenBreak}},
        // The finding of a device that is gone leaves with it, not as cleared.
        {"device removed",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             n.Report.Devices.pop_back();
             n.Report.Attention.clear();
         },
         {"deviceRemoved /0/1/8 : Device 7 (7, 4.10) -> "}},
        // Its finding moves with it and stays open.
        {"device moved",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             // Device 8 becomes device 9 with the same type, version and other fields, so it is
             // seen as moved rather than as removed and added.
             n.Report.Devices[1] = Device(9);
             n.Report.Attention[0].Path = "/0/1/9/1";
         },
         {"deviceMoved /0/1/9 address: 8 -> 9",
          "findingOpen /0/1/9/1 state: State: ОБРЫВ -> State: ОБРЫВ"}},
        // The same type with other static information at another address is another device.
        {"another device of the type at another address",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             n.Report.Devices[1] = Device(9);
             // A single different sub-version is enough to make it another device, even though the
             // type is the same.
             n.Report.Devices[1].SubVersion = 4;
             n.Report.Attention.clear();
         },
         {"deviceRemoved /0/1/8 : Device 7 (7, 4.10) -> ",
          "deviceAdded /0/1/9 :  -> Device 7 (7, 4.10)"}},
        {"device replaced",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             // Same address but a different type and version: this is reported as one replacement,
             // not as a removal plus an addition.
             n.Report.Devices[1] = Device(8, 9, "1.00");
             n.Report.Attention.clear();
         },
         {"deviceReplaced /0/1/8 : Device 7 (7, 4.10) -> Device 9 (9, 1.00)"}},
        {"firmware updated",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             n.Report.Devices[0].Version = "1.30";
             // Version and sub-version are reported as two separate changes, in that order.
             n.Report.Devices[0].SubVersion = 5;
         },
         {"firmware /0/1/1 version: 1.20 -> 1.30", "firmware /0/1/1 sub: 3 -> 5", OpenBreak}},
        {"configuration version",
         [](TSiteSnapshot&, TSiteSnapshot& n) { n.Report.Devices[1].ConfigVersion = 320; },
         {"configuration /0/1/8 config: 3.10 -> 3.20", OpenBreak}},
        {"findings new, cleared and still open",
         [](TSiteSnapshot& o, TSiteSnapshot& n) {
             // A finding only in the older snapshot is cleared, and one only in the newer is new.
             // The expected order is new, then cleared, then open.
             o.Report.Attention.push_back(
                 Finding(EReportAttention::Dusty, "/0/1/1/1", "Dustiness: 75.00 > 70.00"));
             n.Report.Attention.push_back(
                 Finding(EReportAttention::SensorFault, "/0/1/1/1", "Sensor: fault"));
         },
         {"findingNew /0/1/1/1 sensor:  -> Sensor: fault",
          "findingCleared /0/1/1/1 dusty: Dustiness: 75.00 > 70.00 -> ", OpenBreak}},
        // Each watched row against its threshold; the others are not compared at all.
        {"rows over their thresholds",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             // 22.50 to 30.00 is +7.5 points, above the default of 5.
             RowOf(n, 1, "Dustiness").Value = "30.00 %"; // +7.5 points > 5
             // 4690 to 5300 is +13.0 %, above 10 %.
             RowOf(n, 1, "Resistance").Value = "5300";   // +13 % > 10 %
             // 507 to 520 is +2.56 %, within 10 %, so it is not reported.
             RowOf(n, 1, "ADC").Value = "520";           // +2.6 % <= 10 %
             // "12,40 V" and "11,80 V" are read with a comma as the decimal point: -0.6 V, above
             // 0.5 V in size.
             RowOf(n, 1, "Supply").Value = "11,80 V";    // -0.6 V > 0.5 V
             RowOf(n, 1, "Temperature").Value = "40";    // not watched
         },
         {"row /0/1/8/1 Dustiness: 22.50 % -> 30.00 %", "row /0/1/8/1 Resistance: 4690 -> 5300",
          "row /0/1/8/1 Supply: 12,40 V -> 11,80 V", OpenBreak}},
        {"rows at their thresholds",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             // 22.50 to 27.50 is exactly +5.0 and 12.40 to 12.90 is exactly +0.5. Neither is
             // reported, so a threshold must be exceeded, not just reached.
             RowOf(n, 1, "Dustiness").Value = "27.50 %";
             RowOf(n, 1, "Supply").Value = "12,90 V";
         },
         {OpenBreak}},
        {"a row of a lost device holds no reading",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             // Once a device is marked lost, its rows are not compared at all, even though "0" is
             // a number.
             n.Report.Devices[0].Lost = true;
             RowOf(n, 0, "Dustiness").Value = "нет связи";
             RowOf(n, 0, "ADC").Value = "0";
         },
         {OpenBreak}},
        // The line's own share of misses counts the search's empty addresses: only the
        // devices' shares are compared.
        {"line quality",
         [](TSiteSnapshot&, TSiteSnapshot& n) {
             (*n.Report.LineQuality)[1] = Quality("/0/1/8", 6.0, 30); // misses +5.5 points
             (*n.Report.LineQuality)[0] = Quality("/0/1", 9.5, 90);   // latency +70 ms
         },
         {OpenBreak, "lineQuality /0/1 latencyMeanMs: 20.00 -> 90.00",
          "lineQuality /0/1/8 missPercent: 0.50 -> 6.00"}},
    };
    // Each case gets its own fresh pair of snapshots. Only the newer creation time is changed, so
    // each result must carry the two times from their own snapshots.
    for (const TCase& c : cases) {
        TSiteSnapshot older = Visit();
        TSiteSnapshot newer = Visit();
        newer.Report.Created = "2026-06-01 10:00:00";
        c.Change(older, newer);
        const TSnapshotComparison result = CompareSnapshots(older, newer, TCompareThresholds{});
        EXPECT_TRUE(result.Refused.empty()) << c.Name;
        EXPECT_EQ(Described(result), c.Expected) << c.Name;
        EXPECT_EQ(result.OldCreated, "2026-03-01 10:00:00") << c.Name;
        EXPECT_EQ(result.NewCreated, "2026-06-01 10:00:00") << c.Name;
        // A comparison counts as "nothing changed" exactly when its only entries are open
        // findings.
        const bool onlyOpen = std::all_of(c.Expected.begin(), c.Expected.end(),
                                          [](auto& e) { return e.rfind("findingOpen", 0) == 0; });
        EXPECT_EQ(result.NothingChanged(), onlyOpen) << c.Name;
    }
}

TEST(SnapshotCompare, SnapshotsOfOtherFormatVersionsAreNotCompared) {
    TSiteSnapshot older = Visit();
    TSiteSnapshot newer = Visit();
    // The newer snapshot also has no devices, so an empty Changes shows that the comparison is
    // refused before any device is looked at. The expected text relies on SnapshotFormatVersion
    // being 1.
    newer.Version = SnapshotFormatVersion + 1;
    newer.Report.Devices.clear();
    const TSnapshotComparison result = CompareSnapshots(older, newer, TCompareThresholds{});
    EXPECT_NE(result.Refused.find("format versions 1 and 2"), std::string::npos) << result.Refused;
    EXPECT_TRUE(result.Changes.empty());
}

// Missing keys keep their defaults. A negative value or one that is not a number also falls back
// to the default, and "2,5" is read with a comma as the decimal point.
TEST(SnapshotCompare, ThresholdsComeFromTheSettingsFile) {
    const TTempFolder temp;
    const std::string ini = temp.File("zonari.ini");
    // Missing file: the defaults.
    const TCompareThresholds defaults = ReadCompareThresholds(ini);
    EXPECT_EQ(defaults.Dustiness, 5.0);
    EXPECT_EQ(defaults.ResistancePercent, 10.0);
    EXPECT_EQ(defaults.AdcPercent, 10.0);
    EXPECT_EQ(defaults.Voltage, 0.5);
    EXPECT_EQ(defaults.MissPercent, 5.0);
    EXPECT_EQ(defaults.CrcPercent, 5.0);
    EXPECT_EQ(defaults.LatencyMs, 50.0);
    WriteWholeFile(ini, "[Report]\r\nCompareDustiness=2,5\r\nCompareResistance=-1\r\n"
                        "CompareAdc=x\r\nCompareVoltage=1.5\r\nCompareLatency=200\r\n");
    const TCompareThresholds read = ReadCompareThresholds(ini);
    EXPECT_EQ(read.Dustiness, 2.5);
    EXPECT_EQ(read.ResistancePercent, 10.0); // negative: the default
    EXPECT_EQ(read.AdcPercent, 10.0);        // no number: the default
    EXPECT_EQ(read.Voltage, 1.5);
    EXPECT_EQ(read.LatencyMs, 200.0);

    // A smaller dustiness step counts where the default one does not.
    TSiteSnapshot older = Visit();
    TSiteSnapshot newer = Visit();
    // 22.50 to 26.00 is +3.5 points. That is within the default step of 5 but above the step of
    // 2.5 read from the file.
    RowOf(newer, 1, "Dustiness").Value = "26.00 %";
    EXPECT_TRUE(CompareSnapshots(older, newer, defaults).NothingChanged());
    EXPECT_EQ(Described(CompareSnapshots(older, newer, read)).front(),
              "row /0/1/8/1 Dustiness: 22.50 % -> 26.00 %");
}

} // namespace
