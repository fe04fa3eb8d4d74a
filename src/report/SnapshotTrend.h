#pragma once
// One row across the visits of a site: its value in each snapshot, for a chart and a CSV,
// e.g. one detector's dustiness over two years. A row is known by its element's path and
// its name.

#include "report/Snapshot.h"

#include <optional>
#include <string>
#include <vector>

struct TVisitRow {
    std::string ElementPath;
    std::string RowName;
    std::string Title; // "device [path] / element / row"
};

// The rows that show a number in any of the visits, in the order of the newest visit that
// has them (devices, elements, rows as listed), each once.
std::vector<TVisitRow> VisitTrendRows(const std::vector<TSiteSnapshot>& visits);

struct TVisitPoint {
    std::string Created;          // the visit's date and time
    std::optional<double> Number; // nothing when the row shows no number then
    std::string Shown;            // the text shown, empty when the row was not there
};

// One point per visit, in the visits' order.
std::vector<TVisitPoint> VisitTrend(const std::vector<TSiteSnapshot>& visits, const TVisitRow& row);

// The points as CSV like the report's (UTF-8 with a byte-order mark, ";", CR LF): a header
// of the date and the row's title, then a record per visit: its date and time, the number
// with a decimal comma (empty when there is none) and the text shown.
std::string VisitTrendCsv(const std::vector<TVisitPoint>& points, const std::string& rowTitle);
