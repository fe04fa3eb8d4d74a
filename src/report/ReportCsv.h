#pragma once
// The report as CSV for spreadsheets, written as every CSV of the program (CsvText.h:
// UTF-8 with a byte-order mark, ";" between fields, CR LF between records, fields quoted
// when they hold ";", quotes or line breaks). The tables follow each other: a caption
// record, a header record, the rows, and an empty record.

#include "report/ServiceReport.h"

#include <string>

std::string ReportCsv(const TServiceReport& report);
// False, with the reason in `error`, when the file cannot be written.
bool WriteReportCsv(const TServiceReport& report, const std::string& path, std::string& error);
