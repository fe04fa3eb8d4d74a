/*
 * Turns a TSnapshotComparison into the forms a reader gets. ComparisonTable is the shared step: it
 * builds one row of six cells per change, with readable kind and field names. Plain text, CSV and
 * both PDF forms all start from that table. JSON is built separately from the raw changes and
 * keeps their machine names (SnapshotChangeName, the ChangeField codes) instead of display texts.
 */
#include "report/SnapshotCompareWriters.h"

#include "common/CsvText.h"
#include "report/ReportJson.h"
#include "report/ReportQuality.h"
#include "report/ReportTexts.h"
#include "report/TablesPdf.h"

#include <nlohmann/json.hpp>

namespace {

// The name of what changed as the reader sees it.
std::string WhatText(const TSnapshotChange& c) {
    // Maps the code kept in What to its display text. Any code without a mapping, and every row
    // change, falls back to What as it is.
    switch (c.Kind) {
    case ESnapshotChange::DeviceMoved:
        // A moved device always names its address, so What is not read here.
        return ReportText(EReportText::ColAddress);
    case ESnapshotChange::Firmware:
    case ESnapshotChange::Configuration: {
        const std::pair<const char*, EReportText> fields[] = {
            {ChangeFieldVersion, EReportText::ColVersion},
            {ChangeFieldSubVersion, EReportText::ColSubVersion},
            {ChangeFieldMonitor, EReportText::ColMonitor},
            {ChangeFieldConfig, EReportText::ColConfig},
            {ChangeFieldConfigMin, EReportText::ColConfigMin}};
        for (const auto& [field, text] : fields) {
            if (c.What == field) {
                return ReportText(text);
            }
        }
        return c.What;
    }
    case ESnapshotChange::FindingNew:
    case ESnapshotChange::FindingCleared:
    case ESnapshotChange::FindingOpen:
        // What holds the finding kind's machine name; an unknown name is shown unchanged.
        if (const std::optional<EReportAttention> kind = AttentionKindOfName(c.What)) {
            return ReportAttentionKindText(*kind);
        }
        return c.What;
    case ESnapshotChange::LineQuality:
        if (c.What == QualityMeasureMissPercent) {
            return ReportText(EReportText::MeasureMissPercent);
        }
        if (c.What == QualityMeasureCrcPercent) {
            return ReportText(EReportText::MeasureCrcPercent);
        }
        if (c.What == QualityMeasureLatencyMean) {
            return ReportText(EReportText::QualityLatencyMean);
        }
        return c.What;
    default:
        return c.What;
    }
}

} // namespace

std::string ComparisonCaption(const TSnapshotComparison& comparison) {
    // Uses the earlier visit's time; the newer visit's time is added by each writer that shows it.
    return ReportText(EReportText::ChangesSince) + " " + comparison.OldCreated;
}

std::string SnapshotChangeText(ESnapshotChange kind) {
    switch (kind) {
    case ESnapshotChange::DeviceRemoved:
        return ReportText(EReportText::ChangeDeviceRemoved);
    case ESnapshotChange::DeviceAdded:
        return ReportText(EReportText::ChangeDeviceAdded);
    case ESnapshotChange::DeviceMoved:
        return ReportText(EReportText::ChangeDeviceMoved);
    case ESnapshotChange::DeviceReplaced:
        return ReportText(EReportText::ChangeDeviceReplaced);
    case ESnapshotChange::Firmware:
        return ReportText(EReportText::ChangeFirmware);
    case ESnapshotChange::Configuration:
        return ReportText(EReportText::ChangeConfiguration);
    case ESnapshotChange::RowChanged:
        return ReportText(EReportText::ChangeRow);
    case ESnapshotChange::FindingNew:
        return ReportText(EReportText::ChangeFindingNew);
    case ESnapshotChange::FindingCleared:
        return ReportText(EReportText::ChangeFindingCleared);
    case ESnapshotChange::FindingOpen:
        return ReportText(EReportText::ChangeFindingOpen);
    case ESnapshotChange::LineQuality:
        return ReportText(EReportText::ChangeLineQuality);
    }
    // Reached only for a value outside the enumeration; returns empty text.
    return {};
}

TReportTable ComparisonTable(const TSnapshotComparison& comparison) {
    TReportTable t;
    t.Caption = ComparisonCaption(comparison);
    // Six headers, matching the six cells pushed for each change below. ComparisonPlainText relies
    // on the first two cells being the change and the path.
    t.Headers = {ReportText(EReportText::ColChange), ReportText(EReportText::ColPath),
                 ReportText(EReportText::ColObject), ReportText(EReportText::ColWhat),
                 ReportText(EReportText::ColBefore), ReportText(EReportText::ColNow)};
    // One width per column, in header order.
    t.Widths = {14, 11, 27, 18, 15, 15};
    for (const TSnapshotChange& c : comparison.Changes) {
        t.Rows.push_back({SnapshotChangeText(c.Kind), c.Path, c.Object, WhatText(c), c.Old, c.New});
    }
    return t;
}

std::string ComparisonPlainText(const TSnapshotComparison& comparison) {
    // A refused comparison is written as its reason alone.
    if (!comparison.Refused.empty()) {
        return comparison.Refused + "\n";
    }
    const TReportTable table = ComparisonTable(comparison);
    std::string out = table.Caption + " (" + comparison.Site + ", " + comparison.NewCreated + ")\n";
    // The no-changes note can still be followed by rows, because still-open findings are always
    // listed.
    if (comparison.NothingChanged()) {
        out += "  " + ReportText(EReportText::NoChanges) + "\n";
    }
    for (const auto& row : table.Rows) {
        // Example: "  Change: L1/3; Object: X [L1/3]; Now: 1.2". Empty cells after the first two
        // are left out, along with their header.
        std::string line = "  " + row[0] + ": " + row[1];
        for (std::size_t i = 2; i < row.size(); ++i) {
            if (!row[i].empty()) {
                line += "; " + table.Headers[i] + ": " + row[i];
            }
        }
        out += line + "\n";
    }
    return out;
}

std::string ComparisonCsv(const TSnapshotComparison& comparison) {
    std::string out = CsvByteOrderMark;
    const TReportTable table = ComparisonTable(comparison);
    // Two heading records, a blank record, then the table's headers and rows. The lines end in CR
    // LF.
    CsvRecord(out, {ReportText(EReportText::CompareTitle), comparison.Site});
    CsvRecord(out, {table.Caption, comparison.NewCreated});
    out += "\r\n";
    CsvRecord(out, table.Headers);
    for (const auto& row : table.Rows) {
        CsvRecord(out, row);
    }
    return out;
}

std::string ComparisonJson(const TSnapshotComparison& comparison) {
    using TJson = nlohmann::ordered_json;
    TJson changes = TJson::array();
    for (const TSnapshotChange& c : comparison.Changes) {
        TJson item{{"kind", SnapshotChangeName(c.Kind)}, {"path", c.Path}};
        // oldPath appears only for moved devices, and rowKind only for row changes; both are left
        // out rather than written empty.
        if (!c.OldPath.empty()) {
            item["oldPath"] = c.OldPath;
        }
        item["object"] = c.Object;
        item["what"] = c.What;
        if (!c.RowKind.empty()) {
            item["rowKind"] = c.RowKind;
        }
        item["old"] = c.Old;
        item["new"] = c.New;
        changes.push_back(std::move(item));
    }
    TJson out{{"site", comparison.Site},
              {"old", comparison.OldCreated},
              {"new", comparison.NewCreated},
              {"changes", std::move(changes)}};
    return out.dump();
}

TReportPdfTable ComparisonPdfTable(const TSnapshotComparison& comparison) {
    TReportPdfTable drawn;
    drawn.Table = ComparisonTable(comparison);
    drawn.EmptyNote = ReportText(EReportText::NoChanges);
    return drawn;
}

bool WriteComparisonPdf(const TSnapshotComparison& comparison, const std::string& path,
                        std::string& error) {
    TReportPdfDocument document;
    document.Title = ReportText(EReportText::CompareTitle) + ": " + comparison.Site;
    // One subtitle line holding the earlier and the later visit time.
    document.Lines = {comparison.OldCreated + " \xE2\x86\x92 " + comparison.NewCreated};
    document.Tables.push_back(ComparisonPdfTable(comparison));
    return WriteTablesPdf(document, path, error);
}
