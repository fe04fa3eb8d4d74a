#pragma once
// The report as an A4 PDF drawn through QPdfWriter from the report's tables: each table as
// wide as the page with columns as wide as their longest word at least, no row split
// between pages, the header row repeated on each page a table continues on, and the page
// number at the foot. Needs a QGuiApplication (the offscreen platform will do: no display
// is used).

#include "report/ServiceReport.h"

#include <string>

// False, with the reason in `error`, when the file cannot be written.
bool WriteReportPdf(const TServiceReport& report, const std::string& path, std::string& error);
