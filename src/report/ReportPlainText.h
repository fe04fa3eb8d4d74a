#pragma once
// The report as text for a terminal: the heading, then each table with its rows as
// "header: value" groups, so that long rows stay readable without a wide screen.

#include "report/ServiceReport.h"

#include <string>

struct TSnapshotComparison;

// With the changes since an earlier visit, they follow the heading.
std::string ReportPlainText(const TServiceReport& report,
                            const TSnapshotComparison* changes = nullptr);
