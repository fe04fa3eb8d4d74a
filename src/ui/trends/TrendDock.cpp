/*
 * Builds the trend pane: a bar with the export button and a hint, above a chart with a time axis
 * and a value axis, all inside a scroll area. Readings arrive through Record, which stamps them
 * into FStore. Selection changes in the watched table arrive through SelectionChanged as row keys.
 * Both paths only call ScheduleRedraw, which starts the single-shot throttle while the pane is
 * visible, so Redraw runs at most once per RedrawIntervalMs. Redraw skips its work when the
 * store's revision and the drawn keys are unchanged, and it keeps the value range that
 * FitValueAxis fits labels to.
 */
#include "ui/trends/TrendDock.h"

#include "support/LangContainer.h"
#include "ui/main/LoopRows.h"
#include "ui/main/LoopTableModel.h"
#include "ui/trends/TrendCsv.h"
#include "ui/trends/TrendPoints.h"
#include "ui/trends/TrendTexts.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineSeries>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <limits>

TTrendDock::TTrendDock(TLangDispatcher& languages, TMainFormServices services, QWidget* parent)
    : QDockWidget(parent), FTexts(TrendLang(languages)), FServices(std::move(services)) {
    setObjectName("TrendDock");
    toggleViewAction()->setObjectName("ViewTrends");

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    FExport = new QToolButton(body);
    FExport->setObjectName("ExportCsv");
    FExport->setIcon(QIcon::fromTheme("document-save-as"));
    FExport->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FExport->setAutoRaise(true);
    QObject::connect(FExport, &QToolButton::clicked, this, [this] { ExportCsv(); });
    bar->addWidget(FExport);
    FHint = new QLabel(body);
    FHint->setObjectName("TrendHint");
    FHint->setWordWrap(true);
    bar->addWidget(FHint, 1);
    bar->addStretch(); // keeps the button at the left while the hint is hidden
    layout->addLayout(bar);

    // The chart is made without a parent; the chart view created below takes ownership of it.
    FChart = new QChart;
    FChart->legend()->setAlignment(Qt::AlignBottom);
    FChart->setMargins(QMargins(2, 2, 2, 2));
    FTimeAxis = new QDateTimeAxis(FChart);
    FTimeAxis->setFormat("HH:mm:ss");
    FTimeAxis->setTickCount(5);
    // A date-time axis first shown without a valid range keeps no room for its labels.
    const QDateTime now = QDateTime::currentDateTime();
    FTimeAxis->setRange(now.addSecs(-60), now);
    FValueAxis = new QValueAxis(FChart);
    // "%g" keeps labels short, e.g. 12.5 rather than 12.500000.
    FValueAxis->setLabelFormat("%g");
    FChart->addAxis(FTimeAxis, Qt::AlignBottom);
    FChart->addAxis(FValueAxis, Qt::AlignLeft);
    // The value labels stand at least a line and a half apart at every height of the plot.
    QObject::connect(FChart, &QChart::plotAreaChanged, this, [this] {
        // Re-fitting only when the label room differs keeps a resize that leaves the room
        // unchanged from resetting the axis.
        if (ValueLabelRoom() != FValueLabels) {
            FitValueAxis();
        }
    });
    FView = new QChartView(FChart, body);
    FView->setObjectName("TrendChart");
    FView->setRenderHint(QPainter::Antialiasing);
    FView->setMinimumHeight(160);
    layout->addWidget(FView, 1);
    // A window made smaller than the pane's controls need scrolls them into sight rather
    // than cutting them off.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("TrendScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    setWidget(scroll);

    // Single-shot: the first request starts the timer, and requests made while it runs are
    // absorbed into that one Redraw.
    FThrottle.setSingleShot(true);
    FThrottle.setInterval(RedrawIntervalMs);
    QObject::connect(&FThrottle, &QTimer::timeout, this, [this] { Redraw(); });
    // Needs FExport and FHint to exist, so it comes after they are built.
    Retranslate();
}

TTrendDock::~TTrendDock() = default;

QString TTrendDock::Text(const char* key) const {
    return QString::fromStdString(FTexts.GetTextOrDefault(key));
}

void TTrendDock::Retranslate() {
    setWindowTitle(QString::fromStdString(FTexts.Caption(TrendDockContainerName)));
    FExport->setText(QString::fromStdString(FTexts.Caption("ExportCsv")));
    FExport->setToolTip(QString::fromStdString(FTexts.Hint("ExportCsv")));
    FHint->setText(Text("NoRows"));
}

// The dock keeps these as plain pointers and does not own them, so they must outlive it. The
// connection follows the selection model the table has now; a model set later is not followed.
void TTrendDock::WatchTable(const TLoopRows& rows, const TLoopTableModel& model, QTreeView& table) {
    FRows = &rows;
    FModel = &model;
    FTable = &table;
    QObject::connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { SelectionChanged(); });
}

void TTrendDock::SelectionChanged() {
    std::vector<std::string> keys;
    // One index per fully selected row, taken from column 0.
    for (const QModelIndex& index : FTable->selectionModel()->selectedRows(0)) {
        const std::size_t loop = FModel->LoopOf(index);
        // Rows outside any loop, or of a loop past the current count, have no element to key and
        // are skipped.
        if (loop == TLoopRows::npos || loop >= FRows->LoopCount()) {
            continue;
        }
        // The element's title plus the row number inside it is the same key TTrendStore::Record
        // gives, so a selected row finds its stored samples.
        const std::size_t row = TLoopRows::ElementRow(TLoopTableModel::ChildOf(index));
        keys.push_back(TTrendStore::KeyOf(FRows->Element(loop), row));
    }
    // Only a real change marks the selection dirty. The same rows in another order count as a
    // change, since the order decides the series order.
    if (keys != FSelected) {
        FSelected = std::move(keys);
        FSelectionDirty = true;
        ScheduleRedraw();
    }
}

void TTrendDock::Record(const ILoopElement& element) {
    // Stamped with the wall clock; the ring clamps a time that steps back.
    FStore.Record(element, QDateTime::currentMSecsSinceEpoch());
    ScheduleRedraw();
}

void TTrendDock::ScheduleRedraw() {
    // Nothing is scheduled while hidden; showEvent asks again when the pane appears.
    if (isVisible() && !FThrottle.isActive()) {
        FThrottle.start();
    }
}

void TTrendDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    ScheduleRedraw();
}

void TTrendDock::Redraw() {
    // The series: one per selected row that has samples, made again when that set changes.
    std::vector<std::string> keys;
    // Keeps only selected keys that have samples, without duplicates, in their first order of
    // appearance.
    for (const std::string& key : FSelected) {
        if (FStore.Find(key) != TTrendStore::npos &&
            std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    // Nothing is redrawn when the selection, the drawable keys and the store's revision are all
    // unchanged.
    if (!FSelectionDirty && keys == FDrawnKeys && FStore.Revision() == FDrawnRevision) {
        return;
    }
    // A selection change that leaves the same drawable keys only refreshes the points; the series
    // are kept.
    FSelectionDirty = false;
    FDrawnRevision = FStore.Revision();
    if (keys != FDrawnKeys) {
        // removeAllSeries also deletes the series, so the old pointers in FSeries are dropped with
        // it.
        FChart->removeAllSeries();
        FSeries.clear();
        for (const std::string& key : keys) {
            auto* series = new QLineSeries;
            series->setName(QString::fromStdString(FStore.Row(FStore.Find(key)).Name));
            FChart->addSeries(series);
            // The series must be in the chart before an axis can be attached to it.
            series->attachAxis(FTimeAxis);
            series->attachAxis(FValueAxis);
            FSeries.push_back(series);
        }
        FDrawnKeys = keys;
    }
    // Sentinels that the first real sample replaces.
    std::int64_t firstTime = std::numeric_limits<std::int64_t>::max();
    std::int64_t lastTime = std::numeric_limits<std::int64_t>::min();
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Find cannot fail here, since keys holds only found rows.
        const TTrendRing& samples = FStore.Row(FStore.Find(keys[i])).Samples;
        QList<QPointF> points;
        for (const TTrendSample& sample : TrendPoints(samples, MaxPoints)) {
            // The x value is milliseconds since the epoch, which the date-time axis reads
            // directly.
            points.append(QPointF(static_cast<qreal>(sample.TimeMs), sample.Value));
            low = std::min<double>(low, sample.Value);
            high = std::max<double>(high, sample.Value);
        }
        // The time span comes from the whole ring, not from the thinned points. The ring is never
        // empty here, because a row is created only when a sample is appended.
        firstTime = std::min(firstTime, samples.At(0).TimeMs);
        lastTime = std::max(lastTime, samples.Newest().TimeMs);
        FSeries[i]->replace(points);
    }
    // The hint shows only when nothing is plotted.
    FHint->setVisible(keys.empty());
    if (keys.empty()) {
        return;
    }
    // Auto range with a margin; a flat line or a single sample still gets a span.
    if (lastTime - firstTime < 10'000) {
        // A single sample at t gives the range t to t + 10 s.
        lastTime = firstTime + 10'000;
    }
    // Spans over a day (86,400,000 ms) add the day and month to the labels.
    FTimeAxis->setFormat(lastTime - firstTime > 86'400'000 ? "dd.MM HH:mm" : "HH:mm:ss");
    FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(firstTime),
                        QDateTime::fromMSecsSinceEpoch(lastTime));
    // For a range from 10 to 30 the margin is 1, giving an axis of 9 to 31. A flat 200 gets max(1,
    // 10) = 10, giving 190 to 210. A flat 0 gets 1, giving -1 to 1.
    const double margin = high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
    FValueLow = low - margin;
    FValueHigh = high + margin;
    FitValueAxis();
}

int TTrendDock::ValueLabelRoom() const {
    const qreal line = QFontMetricsF(FValueAxis->labelsFont()).height();
    // With a plot 200 high and a 16 px line, 200 / 24 = 8.3, which becomes 8 + 1 = 9 and is
    // clamped to 5. A 60 px plot gives 2 + 1 = 3.
    const int room = static_cast<int>(FChart->plotArea().height() / (1.5 * line)) + 1;
    return std::clamp(room, 3, 5);
}

void TTrendDock::FitValueAxis() {
    // Before the first Redraw both bounds are 0, so the axis is left alone.
    if (FValueHigh <= FValueLow) {
        return;
    }
    // Nice numbers may take more labels than asked for: fewer are asked until they fit.
    FValueLabels = ValueLabelRoom();
    for (int asked = FValueLabels; asked >= 2; --asked) {
        // The range is reset on each pass because applyNiceNumbers widens it and may raise the
        // tick count.
        FValueAxis->setRange(FValueLow, FValueHigh);
        FValueAxis->setTickCount(asked);
        FValueAxis->applyNiceNumbers();
        // If even two labels do not fit, the axis keeps the last attempt.
        if (FValueAxis->tickCount() <= FValueLabels) {
            break;
        }
    }
}

bool TTrendDock::ExportCsv() {
    // Without a file dialog service there is nothing to ask with.
    if (!FServices.SaveFileName) {
        return false;
    }
    const QString path =
        FServices.SaveFileName(this, FExport->text(), "trends.csv", Text("CsvFilter"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) {
        return false;
    }
    if (WriteCsv(path)) {
        return true;
    }
    if (FServices.ShowMessage) {
        // "%s" in the message is replaced by the path.
        FServices.ShowMessage(this, MBK_Error, windowTitle(),
                              Text("WriteError").replace("%s", path));
    }
    return false;
}

bool TTrendDock::WriteCsv(const QString& path) const {
    // The time column's header comes from the catalogue; times are written as local date and time.
    const std::string csv = TrendCsv(FStore, FTexts.GetTextOrDefault("TimeColumn"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // Succeeds only when every byte was written and flushed; the file is closed when it goes out
    // of scope.
    return file.write(csv.data(), static_cast<qint64>(csv.size())) ==
               static_cast<qint64>(csv.size()) &&
           file.flush();
}
