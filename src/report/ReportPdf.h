#pragma once
// The report as an A4 PDF, laid out by QTextDocument from the report's HTML and printed
// through QPdfWriter. Needs a QGuiApplication (the offscreen platform will do: no
// display is used).

#include "report/ServiceReport.h"

#include <string>

struct TSnapshotComparison;

// False, with the reason in `error`, when the file cannot be written. With the changes
// since an earlier visit, they come first.
bool WriteReportPdf(const TServiceReport& report, const std::string& path, std::string& error,
                    const TSnapshotComparison* changes = nullptr);
// Any page of the report's kind (HtmlPageStart) as an A4 PDF titled `title`.
bool WriteHtmlPdf(const std::string& html, const std::string& title, const std::string& path,
                  std::string& error);
