#pragma once
// The report as text for a terminal: the heading, then each table with its rows as
// "header: value" groups, so that long rows stay readable without a wide screen.

#include "report/ServiceReport.h"

#include <string>

std::string ReportPlainText(const TServiceReport& report);
