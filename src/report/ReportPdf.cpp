/*
 * Assembles the PDF document from the same tables as the other report forms and hands it to
 * WriteTablesPdf to draw. The comparison table, when given, goes first. Of the report's own
 * tables, only the first is marked for attention and given the no-rows note.
 */
#include "report/ReportPdf.h"

#include "report/ReportTable.h"
#include "report/ReportTexts.h"
#include "report/SnapshotCompareWriters.h"

TReportPdfDocument ReportPdfDocument(const TServiceReport& report,
                                     const TSnapshotComparison* changes) {
    TReportPdfDocument document;
    document.Title = ReportText(EReportText::Title) + ": " + report.Site;
    document.Lines = {ReportText(EReportText::Created) + ": " + report.Created,
                      ReportText(EReportText::Program) + ": Zonari " + report.ProgramVersion};
    if (changes != nullptr) {
        document.Tables.push_back(ComparisonPdfTable(*changes));
    }
    bool first = true;
    for (TReportTable& table : ReportTables(report)) {
        TReportPdfTable drawn;
        // The vector ReportTables returns is a temporary held for the loop, so each table is moved
        // out of it.
        drawn.Table = std::move(table);
        drawn.Attention = first;
        if (first) {
            drawn.EmptyNote = ReportText(EReportText::NothingToNote);
        }
        document.Tables.push_back(std::move(drawn));
        first = false;
    }
    return document;
}

bool WriteReportPdf(const TServiceReport& report, const std::string& path, std::string& error,
                    const TSnapshotComparison* changes) {
    return WriteTablesPdf(ReportPdfDocument(report, changes), path, error);
}
