/*
 * Turns a service report into a list of text tables, each with a caption, column headers, optional
 * per-cent widths and rows of cells. ReportTables is the entry point. It calls one private builder
 * per section and keeps only the sections the report has data for. The builders turn numbers,
 * flags and enums into text through ReportVersionText, YesNo and ReportAttentionKindText. Every
 * caption, header and fixed word comes from ReportText, so the tables follow the active language.
 */
#include "report/ReportTable.h"

#include "report/ReportTexts.h"

#include <algorithm>
#include <cstdio>

// The version is given in hundredths and printed with two decimals, so 312 becomes "3.12" and 5
// becomes "0.05". Any negative value, such as the -1 that means "not reported", gives an empty
// cell.
std::string ReportVersionText(std::int32_t version) {
    if (version < 0) {
        return {};
    }
    // Negatives return early, so the longest output is "21474836.47" (11 characters), well inside
    // 32 bytes.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", version / 100.0);
    return buffer;
}

// A value outside the six listed enumerators matches no case and gives an empty caption.
std::string ReportAttentionKindText(EReportAttention kind) {
    switch (kind) {
    case EReportAttention::StateNotNormal:
        return ReportText(EReportText::KindStateNotNormal);
    case EReportAttention::Dusty:
        return ReportText(EReportText::KindDusty);
    case EReportAttention::SensorFault:
        return ReportText(EReportText::KindSensorFault);
    case EReportAttention::DeviceLost:
        return ReportText(EReportText::KindDeviceLost);
    case EReportAttention::LineQuality:
        return ReportText(EReportText::KindLineQuality);
    case EReportAttention::InLoader:
        return ReportText(EReportText::KindInLoader);
    }
    return {};
}

namespace {

std::string YesNo(bool value) {
    return ReportText(value ? EReportText::Yes : EReportText::No);
}

// Builds one row per attention item, in the report's order, with four cells matching the four
// headers. No widths are set, so a paged layout divides the width itself.
TReportTable AttentionTable(const TServiceReport& report) {
    TReportTable t;
    t.Caption = ReportText(EReportText::Attention);
    t.Headers = {ReportText(EReportText::ColKind), ReportText(EReportText::ColPath),
                 ReportText(EReportText::ColObject), ReportText(EReportText::ColDetail)};
    for (const TReportAttentionItem& item : report.Attention) {
        t.Rows.push_back({ReportAttentionKindText(item.Kind), item.Path, item.Object, item.Detail});
    }
    return t;
}

// Builds one row per device. The ten widths match the ten headers and add up to exactly 100 per
// cent.
TReportTable DeviceTable(const TServiceReport& report) {
    TReportTable t;
    t.Caption = ReportText(EReportText::Devices);
    t.Headers = {ReportText(EReportText::ColPath),    ReportText(EReportText::ColAddress),
                 ReportText(EReportText::ColType),    ReportText(EReportText::ColName),
                 ReportText(EReportText::ColVersion), ReportText(EReportText::ColSubVersion),
                 ReportText(EReportText::ColConfig),  ReportText(EReportText::ColConfigMin),
                 ReportText(EReportText::ColMonitor), ReportText(EReportText::ColLost)};
    t.Widths = {8, 6, 5, 24, 11, 8, 10, 10, 9, 9};
    for (const TReportDevice& d : report.Devices) {
        std::string version = d.Version;
        // A device in its loader keeps its firmware text and gets the loader note in brackets
        // after it, e.g. "2.1 (<InLoader text>)".
        if (d.Loader) {
            version += " (" + ReportText(EReportText::InLoader) + ")";
        }
        // SubVersion -1 leaves its cell blank. The config and monitor versions get the same
        // treatment through ReportVersionText.
        t.Rows.push_back({d.Path, std::to_string(d.Address), std::to_string(d.Type), d.Name,
                          version, d.SubVersion < 0 ? std::string() : std::to_string(d.SubVersion),
                          ReportVersionText(d.ConfigVersion), ReportVersionText(d.ConfigMinVersion),
                          ReportVersionText(d.MonitorVersion), YesNo(d.Lost)});
    }
    return t;
}

// Flattens devices and elements into one row per element row. Each row repeats the element's path,
// device name, element name, type and state. A device with no elements adds nothing.
TReportTable ElementTable(const TServiceReport& report) {
    TReportTable t;
    t.Caption = ReportText(EReportText::Elements);
    t.Headers = {ReportText(EReportText::ColPath),    ReportText(EReportText::ColName),
                 ReportText(EReportText::ColElement), ReportText(EReportText::ColElementType),
                 ReportText(EReportText::ColState),   ReportText(EReportText::ColParam),
                 ReportText(EReportText::ColValue)};
    t.Widths = {10, 18, 18, 7, 13, 17, 17};
    for (const TReportDevice& d : report.Devices) {
        for (const TReportElement& e : d.Elements) {
            // An element without rows still gets one row, with empty parameter and value cells, so
            // it is not dropped from the table.
            if (e.Rows.empty()) {
                t.Rows.push_back({e.Path, d.Name, e.Name, std::to_string(e.Type), e.State, {}, {}});
            }
            for (const TReportRow& row : e.Rows) {
                t.Rows.push_back(
                    {e.Path, d.Name, e.Name, std::to_string(e.Type), e.State, row.Name, row.Value});
            }
        }
    }
    return t;
}

TReportTable LostTable(const TServiceReport& report) {
    TReportTable t;
    t.Caption = ReportText(EReportText::LostDuringRun);
    t.Headers = {ReportText(EReportText::ColPath), ReportText(EReportText::ColType),
                 ReportText(EReportText::ColVersion), ReportText(EReportText::ColTime),
                 ReportText(EReportText::ColFoundAgain)};
    for (const TReportLostDevice& lost : report.LostDuringRun) {
        t.Rows.push_back({lost.Path, std::to_string(lost.Type), lost.Version, lost.Time,
                          YesNo(lost.FoundAgain)});
    }
    return t;
}

// One column per figure caption, in the order the captions first appear.
TReportTable QualityTable(const std::vector<TReportQualityEntry>& entries) {
    TReportTable t;
    t.Caption = ReportText(EReportText::LineQuality);
    t.Headers = {ReportText(EReportText::ColPath)};
    // The first pass collects every distinct caption as a column. The search skips the Path
    // header, so a figure captioned like it still gets its own column. Example: A has {Polls,
    // Misses} and B has {Polls, Busy}, which gives Path | Polls | Misses | Busy.
    for (const TReportQualityEntry& entry : entries) {
        for (const auto& [caption, value] : entry.Figures) {
            if (std::find(t.Headers.begin() + 1, t.Headers.end(), caption) == t.Headers.end()) {
                t.Headers.push_back(caption);
            }
        }
    }
    // A device without counters says so where its figures would stand.
    const bool uncounted = std::any_of(entries.begin(), entries.end(),
                                       [](const auto& e) { return !e.NoCounters.empty(); });
    // If no entry has any figures, the NoCounters text needs a column of its own. Otherwise it
    // goes into the first figure column.
    if (uncounted && t.Headers.size() == 1) {
        t.Headers.push_back(ReportText(EReportText::ColDetail));
    }
    for (const TReportQualityEntry& entry : entries) {
        // Each row is sized to the header count, so every row has the same number of cells. An
        // entry without some caption leaves that cell empty.
        std::vector<std::string> row(t.Headers.size());
        row[0] = entry.Path;
        if (!entry.NoCounters.empty()) {
            row[1] = entry.NoCounters;
        }
        for (const auto& [caption, value] : entry.Figures) {
            const auto at = std::find(t.Headers.begin() + 1, t.Headers.end(), caption);
            // The first pass added every caption, so the search here always finds a column beyond
            // Path.
            row[static_cast<std::size_t>(at - t.Headers.begin())] = value;
        }
        t.Rows.push_back(std::move(row));
    }
    return t;
}

} // namespace

// Attention and Devices are always written, even when empty. Lost devices appear only when some
// were lost, and line quality only when the report carries it. Elements always come last.
std::vector<TReportTable> ReportTables(const TServiceReport& report) {
    std::vector<TReportTable> tables;
    tables.push_back(AttentionTable(report));
    tables.push_back(DeviceTable(report));
    if (!report.LostDuringRun.empty()) {
        tables.push_back(LostTable(report));
    }
    if (report.LineQuality) {
        tables.push_back(QualityTable(*report.LineQuality));
    }
    tables.push_back(ElementTable(report));
    return tables;
}
