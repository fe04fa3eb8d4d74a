#pragma once
// The report as CSV for spreadsheets: UTF-8 with a byte-order mark, ";" between fields,
// CR LF between records, fields quoted when they hold ";", quotes or line breaks.
// The mark is what makes Excel read the file as UTF-8 (without it, it takes the
// system's ANSI code page and the Cyrillic texts come out garbled); LibreOffice reads
// it either way. ";" is the list separator of spreadsheets in locales whose decimal
// separator is the comma (Russian among them), so the file opens split into columns
// there by a double click, and our values with decimal commas never clash with it.
// The tables follow each other: a caption record, a header record, the rows, and an
// empty record.

#include "report/ServiceReport.h"

#include <string>
#include <vector>

std::string ReportCsv(const TServiceReport& report);
// False, with the reason in `error`, when the file cannot be written.
bool WriteReportCsv(const TServiceReport& report, const std::string& path, std::string& error);

// One record of such a file, appended to `out`.
void CsvRecord(std::string& out, const std::vector<std::string>& fields);
// Writes a file's text as it is; false, with the reason in `error`, when it cannot.
bool WriteCsvText(const std::string& text, const std::string& path, std::string& error);
