#pragma once
// The service report as a PDF of its tables (see TablesPdf.h for how tables are drawn).

#include "report/ServiceReport.h"
#include "report/TablesPdf.h"

#include <string>

struct TSnapshotComparison;

// The report's document: the title with the site, the date and time, the program's
// version, then its tables, the first (what needs attention) in red. With the changes
// since an earlier visit, their table comes first.
TReportPdfDocument ReportPdfDocument(const TServiceReport& report,
                                     const TSnapshotComparison* changes = nullptr);

// False, with the reason in `error`, when the file cannot be written.
bool WriteReportPdf(const TServiceReport& report, const std::string& path, std::string& error,
                    const TSnapshotComparison* changes = nullptr);
