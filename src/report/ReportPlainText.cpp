/*
 * Writes the report as lines of text: the heading, the comparison when given, then each table's
 * caption followed by one line per row.
 */
#include "report/ReportPlainText.h"

#include "report/ReportTable.h"
#include "report/ReportTexts.h"
#include "report/SnapshotCompareWriters.h"

std::string ReportPlainText(const TServiceReport& report, const TSnapshotComparison* changes) {
    std::string out = ReportText(EReportText::Title) + ": " + report.Site + "\n";
    out += ReportText(EReportText::Created) + ": " + report.Created + "\n";
    out += ReportText(EReportText::Program) + ": " + report.ProgramVersion + "\n";
    if (changes != nullptr) {
        out += "\n" + ComparisonPlainText(*changes);
    }
    for (const TReportTable& table : ReportTables(report)) {
        out += "\n" + table.Caption + "\n";
        // Here every table without rows gets the note, not only the first as in the HTML and PDF
        // forms.
        if (table.Rows.empty()) {
            out += "  " + ReportText(EReportText::NothingToNote) + "\n";
        }
        for (const auto& row : table.Rows) {
            std::string line;
            // Empty cells are skipped, and cells beyond the headers are dropped. The first kept
            // cell is indented by two spaces and the rest are joined by "; ", so headers {Device,
            // State} with row {"", "fault"} give "  State: fault". A row whose cells are all empty
            // leaves an empty line.
            for (std::size_t i = 0; i < row.size() && i < table.Headers.size(); ++i) {
                if (row[i].empty()) {
                    continue;
                }
                line += (line.empty() ? "  " : "; ") + table.Headers[i] + ": " + row[i];
            }
            out += line + "\n";
        }
    }
    return out;
}
