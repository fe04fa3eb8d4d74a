#pragma once
// The report as an HTML page for QTextDocument: the title with the site, the date and
// time and the program's version, then each table with its caption and header row. With
// the changes since an earlier visit, their table comes first.

#include "report/ServiceReport.h"

#include <string>

struct TReportTable;
struct TSnapshotComparison;

std::string ReportHtml(const TServiceReport& report, const TSnapshotComparison* changes = nullptr);

// Pieces the other pages share: text with HTML's special characters escaped, the page's
// head and style, and one table (its caption, the note for no rows when one is given, the
// rows in red when they call for attention).
std::string HtmlEscape(const std::string& text);
std::string HtmlPageStart();
std::string ReportTableHtml(const TReportTable& table, bool attention,
                            const std::string& emptyNote);
