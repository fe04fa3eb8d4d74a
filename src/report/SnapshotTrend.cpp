/*
 * Follows single report rows across a series of visits for a trend. VisitTrendRows lists every
 * numeric row seen in any visit, and the caller picks one of these TVisitRow keys. VisitTrend then
 * looks that key up in each visit, giving one point per visit in the visits' order. VisitTrendCsv
 * writes the points out.
 */
#include "report/SnapshotTrend.h"

#include "common/CsvText.h"
#include "report/ReportRowKinds.h"
#include "report/ReportTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// Matches the exact element path and row name, so a device that moved to another address no longer
// matches. The first match decides, and a lost device yields no row.
const TReportRow* FindRow(const TSiteSnapshot& visit, const TVisitRow& row) {
    for (const TReportDevice& d : visit.Report.Devices) {
        for (const TReportElement& e : d.Elements) {
            if (e.Path != row.ElementPath) {
                continue;
            }
            for (const TReportRow& r : e.Rows) {
                if (r.Name == row.RowName) {
                    return d.Lost ? nullptr : &r;
                }
            }
        }
    }
    return nullptr;
}

} // namespace

std::vector<TVisitRow> VisitTrendRows(const std::vector<TSiteSnapshot>& visits) {
    std::vector<TVisitRow> rows;
    // Walks the visits newest first, so when a row appears in several visits its title is taken
    // from the latest one. Keys are element path plus row name; a key already listed is not added
    // again.
    for (auto visit = visits.rbegin(); visit != visits.rend(); ++visit) {
        for (const TReportDevice& d : visit->Report.Devices) {
            if (d.Lost) {
                continue;
            }
            for (const TReportElement& e : d.Elements) {
                for (const TReportRow& r : e.Rows) {
                    // Only rows showing a number are listed. Rows of lost devices are skipped
                    // above.
                    if (!ReportRowNumber(r.Value)) {
                        continue;
                    }
                    const bool known =
                        std::any_of(rows.begin(), rows.end(), [&](const TVisitRow& k) {
                            return k.ElementPath == e.Path && k.RowName == r.Name;
                        });
                    if (!known) {
                        rows.push_back({e.Path, r.Name,
                                        d.Name + " [" + d.Path + "] / " + e.Name + " / " + r.Name});
                    }
                }
            }
        }
    }
    return rows;
}

std::vector<TVisitPoint> VisitTrend(const std::vector<TSiteSnapshot>& visits,
                                    const TVisitRow& row) {
    std::vector<TVisitPoint> points;
    for (const TSiteSnapshot& visit : visits) {
        // A visit without the row, or with it on a lost device, still gives a point: its time,
        // with no shown text and no number.
        TVisitPoint point;
        point.Created = visit.Report.Created;
        if (const TReportRow* found = FindRow(visit, row)) {
            point.Shown = found->Value;
            point.Number = ReportRowNumber(found->Value);
        }
        points.push_back(std::move(point));
    }
    return points;
}

std::string VisitTrendCsv(const std::vector<TVisitPoint>& points, const std::string& rowTitle) {
    std::string out = CsvByteOrderMark;
    CsvRecord(out, {ReportText(EReportText::Created), rowTitle, ReportText(EReportText::ColValue)});
    for (const TVisitPoint& p : points) {
        // The number cell is left empty when the shown value is not a number, while the shown text
        // is still written.
        CsvRecord(out, {p.Created, p.Number ? CsvNumber(*p.Number) : std::string(), p.Shown});
    }
    return out;
}
