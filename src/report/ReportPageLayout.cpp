/*
 * Splits a page width among columns in up to three passes. Each column first gets its Least width.
 * The room left then goes out in proportion to how far each column is below its Natural width,
 * capped so that none passes it. Any remainder after that grows every column in proportion to its
 * width.
 */
#include "report/ReportPageLayout.h"

#include <algorithm>
#include <numeric>

std::vector<double> ReportColumnWidths(const std::vector<TReportColumnNeed>& needs, double width) {
    std::vector<double> widths(needs.size(), 0.0);
    if (needs.empty() || width <= 0) {
        return widths;
    }
    double least = 0;
    for (std::size_t c = 0; c < needs.size(); ++c) {
        widths[c] = std::max(needs[c].Least, 0.0);
        least += widths[c];
    }
    // Negative Least values count as zero. When they are all zero, the width is split evenly.
    if (least <= 0) {
        std::fill(widths.begin(), widths.end(), width / static_cast<double>(needs.size()));
        return widths;
    }
    if (least >= width) {
        for (double& w : widths) {
            w *= width / least;
        }
        return widths;
    }
    double room = width - least;
    double wanted = 0;
    for (std::size_t c = 0; c < needs.size(); ++c) {
        wanted += std::max(needs[c].Natural - widths[c], 0.0);
    }
    if (wanted > 0) {
        // For example, width 100, Least {10, 20}, Natural {50, 30}: room is 70 and wanted is 40 +
        // 10 = 50, so share is capped at 1 and widths become {50, 30}. That leaves room 20, split
        // 50/80 and 30/80, for a result of {62.5, 37.5}.
        const double share = std::min(room / wanted, 1.0);
        for (std::size_t c = 0; c < needs.size(); ++c) {
            const double add = std::max(needs[c].Natural - widths[c], 0.0) * share;
            widths[c] += add;
            room -= add;
        }
    }
    if (room > 0) {
        const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
        for (double& w : widths) {
            w += room * w / total;
        }
    }
    return widths;
}
