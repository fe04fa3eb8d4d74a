/*
 * Builds a dialog with two tabs over a list of site visits. On the first tab, two combo boxes pick
 * the visits, Compare runs CompareSnapshots and fills the table from ComparisonTable, and the
 * result it keeps in FComparison is what the PDF button writes. On the second tab, ShowTrend
 * charts one row across all visits from VisitTrend and keeps those points in FPoints, which the
 * CSV button writes. Both buttons share one save helper that asks for a path and shows any error
 * text. The constructor calls Compare and ShowTrend once, so both tabs are filled before any
 * signal.
 */
#include "ui/visits/VisitCompareWindow.h"

#include "common/CsvText.h"
#include "report/ReportTexts.h"
#include "report/SnapshotCompareWriters.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {

QString Text(EReportText text) {
    return QString::fromStdString(ReportText(text));
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TVisitCompareWindow::TVisitCompareWindow(std::vector<TSiteSnapshot> visits,
                                         TCompareThresholds thresholds, TSaveFileName saveFileName,
                                         QWidget* parent)
    : QDialog(parent), FVisits(std::move(visits)), FThresholds(thresholds),
      FSaveFileName(std::move(saveFileName)) {
    setObjectName("VisitCompareWindow");
    // The title gets the last visit's site name, or none when there are no visits.
    setWindowTitle(Text(EReportText::CompareTitle) +
                   (FVisits.empty() ? QString() : ": " + Q(FVisits.back().SiteName)));
    resize(900, 560);
    auto* tabs = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);

    // The changes between two visits.
    auto* changes = new QWidget(tabs);
    auto* changesLayout = new QVBoxLayout(changes);
    auto* choose = new QHBoxLayout;
    FOlder = new QComboBox(changes);
    FNewer = new QComboBox(changes);
    // Both combos list the visits in the same order, so a combo index is an index into FVisits.
    for (const TSiteSnapshot& visit : FVisits) {
        FOlder->addItem(Q(visit.Report.Created));
        FNewer->addItem(Q(visit.Report.Created));
    }
    // With 4 visits the older combo starts at 2 and the newer at 3. With one visit both start at
    // 0. With none both stay at -1, which Compare treats as no choice.
    const int last = static_cast<int>(FVisits.size()) - 1;
    FOlder->setCurrentIndex(std::max(0, last - 1));
    FNewer->setCurrentIndex(std::max(0, last));
    choose->addWidget(new QLabel(Text(EReportText::CompareChooseOld), changes));
    choose->addWidget(FOlder);
    choose->addWidget(new QLabel(QStringLiteral("→"), changes));
    choose->addWidget(FNewer);
    choose->addStretch();
    auto* pdf = new QPushButton(Text(EReportText::SaveComparisonPdf), changes);
    pdf->setObjectName("SaveComparisonPdf");
    choose->addWidget(pdf);
    changesLayout->addLayout(choose);
    FNote = new QLabel(changes);
    changesLayout->addWidget(FNote);
    FTable = new QTableWidget(changes);
    // The table is read-only.
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->verticalHeader()->hide();
    FTable->horizontalHeader()->setStretchLastSection(true);
    changesLayout->addWidget(FTable);
    tabs->addTab(changes, Text(EReportText::CompareTitle));

    // One row across all visits.
    auto* trend = new QWidget(tabs);
    auto* trendLayout = new QVBoxLayout(trend);
    auto* pick = new QHBoxLayout;
    FRow = new QComboBox(trend);
    // FRows is kept so that the row combo's index selects its entry.
    FRows = VisitTrendRows(FVisits);
    for (const TVisitRow& row : FRows) {
        FRow->addItem(Q(row.Title));
    }
    pick->addWidget(new QLabel(Text(EReportText::TrendRow), trend));
    pick->addWidget(FRow, 1);
    auto* csv = new QPushButton(Text(EReportText::TrendSaveCsv), trend);
    csv->setObjectName("SaveTrendCsv");
    pick->addWidget(csv);
    trendLayout->addLayout(pick);
    FChart = new QChart;
    // Only one row is drawn, as a line plus dots of the same data, so a legend would add nothing.
    FChart->legend()->hide();
    FChartView = new QChartView(FChart, trend);
    FChartView->setRenderHint(QPainter::Antialiasing);
    trendLayout->addWidget(FChartView);
    tabs->addTab(trend, Text(EReportText::TrendTitle));

    // The write callback returns an error text, with empty meaning success. A missing file dialog
    // service or a cancelled dialog writes nothing.
    const auto save = [this](const QString& title, const QString& suggested, const QString& filters,
                             auto&& write) {
        if (!FSaveFileName) {
            return;
        }
        const QString path = FSaveFileName(this, title, suggested, filters);
        if (path.isEmpty()) {
            return;
        }
        if (const std::string error = write(path.toStdString()); !error.empty()) {
            QMessageBox::critical(this, windowTitle(), Q(error));
        }
    };
    connect(pdf, &QPushButton::clicked, this, [this, save, pdf] {
        save(pdf->text(), QStringLiteral("changes.pdf"), QStringLiteral("PDF (*.pdf)"),
             [this](const std::string& path) { return SavePdf(path); });
    });
    connect(csv, &QPushButton::clicked, this, [this, save, csv] {
        save(csv->text(), QStringLiteral("trend.csv"), QStringLiteral("CSV (*.csv)"),
             [this](const std::string& path) { return SaveTrendCsv(path); });
    });
    // Connected after the combos are filled and their indexes set, so those early index changes do
    // not call Compare before the table and note exist.
    connect(FOlder, &QComboBox::currentIndexChanged, this, [this] { Compare(); });
    connect(FNewer, &QComboBox::currentIndexChanged, this, [this] { Compare(); });
    connect(FRow, &QComboBox::currentIndexChanged, this, [this] { ShowTrend(); });
    Compare();
    ShowTrend();
}

void TVisitCompareWindow::Compare() {
    const int older = FOlder->currentIndex();
    const int newer = FNewer->currentIndex();
    // Reset so that a missing choice leaves an empty comparison rather than the previous one.
    FComparison = {};
    if (older >= 0 && newer >= 0) {
        FComparison = CompareSnapshots(FVisits[static_cast<std::size_t>(older)],
                                       FVisits[static_cast<std::size_t>(newer)], FThresholds);
    }
    const TReportTable table = ComparisonTable(FComparison);
    // clear also drops the header labels, which are set again below.
    FTable->clear();
    FTable->setColumnCount(static_cast<int>(table.Headers.size()));
    FTable->setRowCount(static_cast<int>(table.Rows.size()));
    QStringList headers;
    for (const std::string& header : table.Headers) {
        headers << Q(header);
    }
    FTable->setHorizontalHeaderLabels(headers);
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        for (std::size_t c = 0; c < table.Rows[r].size(); ++c) {
            FTable->setItem(static_cast<int>(r), static_cast<int>(c),
                            new QTableWidgetItem(Q(table.Rows[r][c])));
        }
    }
    FTable->resizeColumnsToContents();
    // The refusal reason comes first, then the no-changes text, else the table's caption.
    FNote->setText(!FComparison.Refused.empty()   ? Q(FComparison.Refused)
                   : FComparison.NothingChanged() ? Text(EReportText::NoChanges)
                                                  : Q(table.Caption));
}

void TVisitCompareWindow::ShowTrend() {
    // removeAllSeries deletes the series. removeAxis hands each axis back to the caller, so it is
    // deleted here.
    FChart->removeAllSeries();
    for (QAbstractAxis* axis : FChart->axes()) {
        FChart->removeAxis(axis);
        delete axis;
    }
    // Cleared first, so an invalid row choice leaves the CSV with no points.
    FPoints.clear();
    const int index = FRow->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= FRows.size()) {
        return;
    }
    FPoints = VisitTrend(FVisits, FRows[static_cast<std::size_t>(index)]);
    auto* line = new QLineSeries;
    auto* dots = new QScatterSeries;
    dots->setMarkerSize(8);
    double low = 0;
    double high = 0;
    bool any = false;
    for (const TVisitPoint& point : FPoints) {
        // Visits without a number are skipped, and the line simply joins its neighbours.
        if (!point.Number) {
            continue;
        }
        // Created is read in this exact format as local time.
        const QDateTime when = QDateTime::fromString(Q(point.Created), "yyyy-MM-dd HH:mm:ss");
        const double x = static_cast<double>(when.toMSecsSinceEpoch());
        line->append(x, *point.Number);
        dots->append(x, *point.Number);
        // The first numeric point seeds both the low and the high.
        low = any ? std::min(low, *point.Number) : *point.Number;
        high = any ? std::max(high, *point.Number) : *point.Number;
        any = true;
    }
    FChart->addSeries(line);
    FChart->addSeries(dots);
    auto* time = new QDateTimeAxis;
    time->setFormat("yyyy-MM-dd");
    auto* values = new QValueAxis;
    // Values from 5 to 25 give a margin of 2, so the axis runs from 3 to 27. Equal values, or no
    // values at all (0 and 0), get 1 either side.
    const double margin = high > low ? (high - low) / 10 : 1;
    values->setRange(low - margin, high + margin);
    FChart->addAxis(time, Qt::AlignBottom);
    FChart->addAxis(values, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(dots)}) {
        series->attachAxis(time);
        series->attachAxis(values);
    }
    // Without numeric points the time axis keeps its default range.
    if (!line->points().isEmpty()) {
        const qint64 first = static_cast<qint64>(line->points().front().x());
        const qint64 lastX = static_cast<qint64>(line->points().back().x());
        // A single visit gets a day either side, so that its point is not on the edge.
        const qint64 pad = lastX > first ? (lastX - first) / 20 : 86400000;
        time->setRange(QDateTime::fromMSecsSinceEpoch(first - pad),
                       QDateTime::fromMSecsSinceEpoch(lastX + pad));
    }
    FChart->setTitle(FRow->currentText());
}

std::string TVisitCompareWindow::SavePdf(const std::string& path) const {
    std::string error;
    // A refused comparison returns its reason as the error, so nothing is written and the message
    // box shows the reason.
    if (!FComparison.Refused.empty()) {
        return FComparison.Refused;
    }
    WriteComparisonPdf(FComparison, path, error);
    return error;
}

std::string TVisitCompareWindow::SaveTrendCsv(const std::string& path) const {
    std::string error;
    // Writes the points ShowTrend last computed, under the row title currently shown.
    WriteCsvText(VisitTrendCsv(FPoints, FRow->currentText().toStdString()), path, error);
    return error;
}
