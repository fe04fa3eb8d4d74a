#pragma once
// The report as an HTML page for QTextDocument: the title with the site, the date and
// time and the program's version, then each table with its caption and header row.

#include "report/ServiceReport.h"

#include <string>

std::string ReportHtml(const TServiceReport& report);
