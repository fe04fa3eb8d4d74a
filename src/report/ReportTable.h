#pragma once
// The report as tables of text, the form every writer starts from: each table with its
// caption, its column headers and its rows, in the order they are written.

#include "report/ServiceReport.h"

#include <string>
#include <vector>

struct TReportTable {
    std::string Caption;
    std::vector<std::string> Headers;
    // Share of the page width of each column in per cent, for a paged layout; empty: the
    // columns share the width as the layout sees fit.
    std::vector<int> Widths;
    std::vector<std::vector<std::string>> Rows;
};

// Version text of a number in hundredths (312 -> "3.12"); empty when not reported.
std::string ReportVersionText(std::int32_t version);
std::string ReportAttentionKindText(EReportAttention kind);

// Devices, elements with their rows, what needs attention, devices lost during the run and,
// when the report has them, the line-quality figures.
std::vector<TReportTable> ReportTables(const TServiceReport& report);
