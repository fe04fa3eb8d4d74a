#pragma once
// How wide each column of a report table is on the page, in whatever unit the caller
// measures its texts: every column at least as wide as its longest word, so that no word
// is broken, and the table as wide as the page.

#include <vector>

struct TReportColumnNeed {
    double Least = 0;   // the longest word with the cell's padding
    double Natural = 0; // the longest text on one line with the cell's padding
};

// Widths that add up to `width`: each column gets its Least, the room left goes to the
// columns in proportion to how far they are below their Natural width, and what remains
// when all are at their Natural width in proportion to that width. When the Least widths
// alone exceed `width`, they are scaled down to fit (words then break).
std::vector<double> ReportColumnWidths(const std::vector<TReportColumnNeed>& needs, double width);
