#pragma once
// "Сравнить с прошлым визитом...": the snapshots of one site, what changed between two of
// them (the older and the newer chosen above, at first the last two) as the report lists
// it, saved as PDF; and one row's values across all the visits as a chart and as CSV.

#include "report/Snapshot.h"
#include "report/SnapshotCompare.h"
#include "report/SnapshotTrend.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QTableWidget;
class QTabWidget;

class TVisitCompareWindow : public QDialog {
    Q_OBJECT
public:
    // Asks for the name of a file to write (empty: cancelled).
    using TSaveFileName = std::function<QString(QWidget* parent, const QString& title,
                                                const QString& suggested, const QString& filters)>;

    // visits: the site's snapshots, oldest first (at least one).
    TVisitCompareWindow(std::vector<TSiteSnapshot> visits, TCompareThresholds thresholds,
                        TSaveFileName saveFileName, QWidget* parent = nullptr);

    const TSnapshotComparison& Comparison() const { return FComparison; }
    QTableWidget* ChangesTable() const { return FTable; }
    QComboBox* OlderBox() const { return FOlder; }
    QComboBox* NewerBox() const { return FNewer; }
    QComboBox* RowBox() const { return FRow; }
    const std::vector<TVisitPoint>& TrendPoints() const { return FPoints; }
    QChart* TrendChart() const { return FChart; }

    // The buttons' work, with the file already chosen; the error text, empty when written.
    std::string SavePdf(const std::string& path) const;
    std::string SaveTrendCsv(const std::string& path) const;

private:
    void Compare();
    void ShowTrend();

    std::vector<TSiteSnapshot> FVisits;
    TCompareThresholds FThresholds;
    TSaveFileName FSaveFileName;
    std::vector<TVisitRow> FRows;
    TSnapshotComparison FComparison;
    std::vector<TVisitPoint> FPoints;
    QComboBox* FOlder = nullptr;
    QComboBox* FNewer = nullptr;
    QLabel* FNote = nullptr;
    QTableWidget* FTable = nullptr;
    QComboBox* FRow = nullptr;
    QChart* FChart = nullptr;
    QChartView* FChartView = nullptr;
};
