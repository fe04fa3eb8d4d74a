// The widths of a report table's columns on the page: the page's width is filled, no
// column is narrower than its longest word while the words fit, and the room left goes
// where the texts want it.

#include "report/ReportPageLayout.h"

#include <gtest/gtest.h>
#include <numeric>
#include <ostream>

namespace {

struct TWidthCase {
    const char* Name;
    std::vector<TReportColumnNeed> Needs;
    double Width;
    std::vector<double> Expected;
};

void PrintTo(const TWidthCase& c, std::ostream* os) {
    *os << c.Name;
}

class ColumnWidths : public testing::TestWithParam<TWidthCase> {};

TEST_P(ColumnWidths, FillThePageAsTheTextsNeed) {
    const TWidthCase& c = GetParam();
    const std::vector<double> widths = ReportColumnWidths(c.Needs, c.Width);
    ASSERT_EQ(widths.size(), c.Expected.size());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        EXPECT_NEAR(widths[i], c.Expected[i], 1e-9) << "column " << i;
    }
    if (!widths.empty()) {
        EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), c.Width, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Report, ColumnWidths,
    testing::Values(
        // Every text fits on one line: the room left is shared by width, the table still
        // spans the page (it does not stop at 60 % of it).
        TWidthCase{"AllFitOnOneLine", {{10, 20}, {10, 40}}, 120, {40, 80}},
        // Not everything fits: each column has its longest word, the rest goes to the
        // columns by how much they lack.
        TWidthCase{"RoomByWhatIsLacking", {{10, 40}, {20, 20}, {10, 70}}, 100, {30, 20, 50}},
        // The longest words alone are too wide: scaled down together.
        TWidthCase{"WordsWiderThanThePage", {{60, 80}, {40, 40}, {100, 100}}, 100, {30, 20, 50}},
        // No measures at all: equal shares.
        TWidthCase{"NothingMeasured", {{0, 0}, {0, 0}}, 50, {25, 25}},
        TWidthCase{"NoColumns", {}, 100, {}}),
    [](const testing::TestParamInfo<TWidthCase>& info) { return info.param.Name; });

} // namespace
