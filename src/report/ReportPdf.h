#pragma once
// The report as an A4 PDF drawn through QPdfWriter from the report's tables: each table as
// wide as the page with columns as wide as their longest word at least, no row split
// between pages, the header row repeated on each page a table continues on, and the page
// number at the foot. Needs a QGuiApplication (the offscreen platform will do: no display
// is used).

#include "report/ReportTable.h"
#include "report/ServiceReport.h"

#include <string>
#include <vector>

struct TSnapshotComparison;

// One table of a PDF: its rows in red when they call for attention; with no rows, the
// caption and EmptyNote in place of the table when the note is not empty.
struct TReportPdfTable {
    TReportTable Table;
    bool Attention = false;
    std::string EmptyNote;
};

// What a PDF of the report's kind shows: the title (at the top and at each page's foot),
// the lines under it, then the tables.
struct TReportPdfDocument {
    std::string Title;
    std::vector<std::string> Lines;
    std::vector<TReportPdfTable> Tables;
};

// The report's document: the title with the site, the date and time, the program's
// version, then its tables, the first (what needs attention) in red. With the changes
// since an earlier visit, their table comes first.
TReportPdfDocument ReportPdfDocument(const TServiceReport& report,
                                     const TSnapshotComparison* changes = nullptr);

// False, with the reason in `error`, when the file cannot be written.
bool WriteReportPdf(const TServiceReport& report, const std::string& path, std::string& error,
                    const TSnapshotComparison* changes = nullptr);
bool WriteTablesPdf(const TReportPdfDocument& document, const std::string& path,
                    std::string& error);
