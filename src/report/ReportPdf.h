#pragma once
// The report as an A4 PDF, laid out by QTextDocument from the report's HTML and printed
// through QPdfWriter. Needs a QGuiApplication (the offscreen platform will do: no
// display is used).

#include "report/ServiceReport.h"

#include <string>

// False, with the reason in `error`, when the file cannot be written.
bool WriteReportPdf(const TServiceReport& report, const std::string& path, std::string& error);
