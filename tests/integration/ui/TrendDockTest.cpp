// The trend pane of the main window on the offscreen platform against velta-sim: periodic
// reading of the demo line feeds the trends of the ADC and resistance rows, the pane plots
// the selected rows and exports the kept samples as CSV.

#include "ui/trends/TrendDock.h"

#include "core/DeviceController.h"
#include "support/FileContent.h"
#include "support/PumpEvents.h"
#include "support/SimLineWindowTest.h"
#include "ui/main/LoopTableModel.h"
#include "ui/main/LoopTableView.h"
#include "ui/main/MainForm.h"
#include "ui/trends/TrendValue.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QValueAxis>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The same port is given to starting the line and to opening it, so both calls reach one simulated
// line.
constexpr int Port = 6;

// The cells of a CSV text without quoted cells, by line.
std::vector<std::vector<std::string>> CsvCells(const std::string& text) {
    // Splits only on "\r\n" and ';'; text after the last "\r\n" is dropped, so a file must end its
    // last line with "\r\n" for that line to count.
    std::vector<std::vector<std::string>> lines;
    std::size_t from = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos;
         from = end + 2, end = text.find("\r\n", from)) {
        // Starts with one empty cell, so each ';' opens the next one: "x;;5" gives {"x", "", "5"}
        // and an empty line gives {""}.
        std::vector<std::string> cells(1);
        for (char c : text.substr(from, end - from)) {
            if (c == ';') {
                cells.emplace_back();
            } else {
                cells.back() += c;
            }
        }
        lines.push_back(std::move(cells));
    }
    return lines;
}

std::string NameOf(const ILoopElement& element, std::size_t row) {
    // Asks the store for the name so the test looks for the same header text the export writes.
    return TTrendStore::NameOf(element, row);
}

class TrendDockTest : public TSimLineWindowTest {
protected:
    // The dialogs go to the vectors below; SaveFileName hands back savePath, so an empty savePath
    // acts as a cancelled dialog.
    void SetUp() override {
        TMainFormServices services;
        services.ShowMessage = [this](QWidget*, EMessageBoxKind, const QString&,
                                      const QString& text) { boxes.push_back(text); };
        services.SaveFileName = [this](QWidget*, const QString&, const QString& suggested,
                                       const QString& filter) {
            asked.push_back(suggested + " " + filter);
            return savePath;
        };
        ASSERT_NO_FATAL_FAILURE(StartLineAndWindow(Port, services, {1}));
    }

    // Kept out of SetUp so a test can check the pane before any device is shown.
    void ShowDevice() { ASSERT_NO_FATAL_FAILURE(OpenLineAndShowAll(Port, true, 9)); }
    // The first loop whose parameter rows, once read, hold a number; its (loop, row).
    std::pair<std::size_t, std::size_t> FirstNumericRow() {
        // Row 0 of each loop is the loop's own state row, so the search starts at row 1; values
        // are numeric only after a read, so callers read first. The npos loop means no numeric row
        // was found.
        for (std::size_t loop = 0; loop < form->Rows().LoopCount(); ++loop) {
            const ILoopElement& element = form->Rows().Element(loop);
            for (std::size_t row = 1; row < element.Count(); ++row) {
                if (TrendValueOf(element.GetValue(row))) {
                    return {loop, row};
                }
            }
        }
        return {TLoopRows::npos, 0};
    }
    void SelectRows(const std::vector<std::pair<std::size_t, std::size_t>>& rows) {
        // Cleared first so the given rows replace the selection instead of adding to it.
        form->Table()->clearSelection();
        for (const auto& [loop, row] : rows) {
            const QModelIndex parent = form->TableModel()->LoopIndex(loop);
            const QModelIndex index =
                row == 0 ? parent : form->TableModel()->index(static_cast<int>(row) - 1, 0, parent);
            ASSERT_TRUE(index.isValid());
            // With Rows the whole table row is selected, not only column 0.
            form->Table()->selectionModel()->select(index, QItemSelectionModel::Select |
                                                               QItemSelectionModel::Rows);
        }
    }
    void ReadOnce() {
        form->RefreshButton()->click();
        // Waits until the cycle has no element left to update, so the read has ended before
        // anything is checked.
        ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() == 0; }, 60s));
    }

    std::vector<QString> boxes;
    std::vector<QString> asked;
    QString savePath;
};

TEST_F(TrendDockTest, ThePaneIsAViewMenuItemOffByDefault) {
    TTrendDock* dock = form->Trends();
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isVisible());
    QAction* item = dock->toggleViewAction();
    EXPECT_EQ(item->text(), "Тренды");
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->ExportButton()->text(), "Экспорт в CSV…");
    form->SetLanguage(2);
    EXPECT_EQ(item->text(), "Trends");
    EXPECT_EQ(dock->ExportButton()->text(), "Export to CSV…");
    form->SetLanguage(1);
}

// At the window's designed size the pane, opened from the View menu with every numeric row
// of the device selected, shows a value axis that can be
// read: at least three labels, a line and a half apart, and the widest of them whole left
// of the plot.
TEST_F(TrendDockTest, TheValueAxisIsReadableAtTheDefaultHeight) {
    ASSERT_NO_FATAL_FAILURE(ShowDevice());
    // The readability limits below hold only for this size of the window.
    ASSERT_EQ(form->size(), QSize(760, 560));
    form->Trends()->toggleViewAction()->trigger();
    ASSERT_NO_FATAL_FAILURE(ReadOnce());
    // One read keeps one sample a row (as the history test shows); a second gives each row two
    // samples to plot.
    ASSERT_NO_FATAL_FAILURE(ReadOnce());
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    for (std::size_t loop = 0; loop < form->Rows().LoopCount(); ++loop) {
        const ILoopElement& element = form->Rows().Element(loop);
        for (std::size_t row = 1; row < element.Count(); ++row) {
            if (TrendValueOf(element.GetValue(row))) {
                rows.emplace_back(loop, row);
            }
        }
    }
    ASSERT_GE(rows.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(SelectRows(rows));
    TTrendDock& dock = *form->Trends();
    dock.Redraw();
    // Redraw and the event pass let the chart lay out its plot area and axis before they are
    // measured.
    QApplication::processEvents();
    QChart& chart = *dock.Chart();
    auto* axis = qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).value(0));
    ASSERT_NE(axis, nullptr);
    const QFontMetricsF metrics(axis->labelsFont());
    const qreal plot = chart.plotArea().height();
    const int ticks = axis->tickCount();
    SCOPED_TRACE(testing::Message()
                 << "pane " << dock.height() << " px high, plot " << plot << " px, " << ticks
                 << " labels " << metrics.height() << " px high");
    EXPECT_GE(ticks, 3);
    // Each gap between labels is the plot height over ticks - 1: a 300 px plot with 5 ticks gives
    // 75 px a gap, which must be at least 1.5 label heights.
    EXPECT_GE(plot / (ticks - 1), 1.5 * metrics.height());
    qreal widest = 0;
    for (int tick = 0; tick < ticks; ++tick) {
        // Label values are taken evenly from min to max and printed with %g: min 0, max 600, 4
        // ticks give 0, 200, 400, 600.
        const double value = axis->min() + (axis->max() - axis->min()) * tick / (ticks - 1);
        widest = std::max(widest, metrics.horizontalAdvance(QString::asprintf("%g", value)));
    }
    // The space left of the plot area must hold the widest label.
    EXPECT_LE(widest, chart.plotArea().left());
}

TEST_F(TrendDockTest, PeriodicReadingFeedsThePlotAndTheCsv) {
    ASSERT_NO_FATAL_FAILURE(ShowDevice());
    ASSERT_NO_FATAL_FAILURE(ReadOnce());
    const auto [loop, row] = FirstNumericRow();
    ASSERT_NE(loop, TLoopRows::npos) << "the demo device shows an ADC or resistance row";
    const ILoopElement& element = form->Rows().Element(loop);
    const std::string key = TTrendStore::KeyOf(element, row);
    const double shown = *TrendValueOf(element.GetValue(row));
    TTrendDock* dock = form->Trends();
    // The loop row (a state) is selected too: it has no trend and no line.
    ASSERT_NO_FATAL_FAILURE(SelectRows({{loop, 0}, {loop, row}}));
    // Both rows count as selected, though only the parameter row has an entry in the store.
    EXPECT_EQ(dock->SelectedKeys().size(), 2u);
    EXPECT_EQ(dock->Store().Find(TTrendStore::KeyOf(element, 0)), TTrendStore::npos);
    dock->show();

    // A period of 1 and a click start periodic reading; the second click below stops it.
    form->PeriodField()->setValue(1);
    form->PeriodButton()->click();
    const std::size_t index = dock->Store().Find(key);
    ASSERT_NE(index, TTrendStore::npos);
    const TTrendRing& samples = dock->Store().Row(index).Samples;
    auto series = [&]() -> QLineSeries* {
        const auto all = dock->Chart()->series();
        // Yields a series only when the chart has exactly one, so a line for the state row would
        // fail the wait.
        return all.size() == 1 ? qobject_cast<QLineSeries*>(all.front()) : nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return series() && series()->count() >= 3; }, 60s))
        << samples.Size();
    form->PeriodButton()->click();
    // Waits for the last cycle to end so the samples do not grow while they are checked.
    ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() == 0; }, 60s));

    EXPECT_EQ(series()->name().toStdString(), TTrendStore::NameOf(element, row));
    for (const QPointF& point : series()->points()) {
        // The simulated value does not change, and the series holds it at float precision, so it
        // is compared after the same rounding.
        EXPECT_DOUBLE_EQ(point.y(), static_cast<float>(shown));
    }
    // One reading a cycle, a period apart (the first sample is the single reading).
    for (std::size_t i = 2; i < samples.Size(); ++i) {
        // Starts at 2: sample 0 came from ReadOnce, not from the cycle; a one-second period with
        // 100 ms of slack gives 900.
        EXPECT_GE(samples.At(i).TimeMs - samples.At(i - 1).TimeMs, 900);
    }

    // The export writes every kept sample of the row in its column, one a line.
    QApplication::processEvents();
    // Counted before the export, so the file is checked against the samples kept at that moment.
    const std::size_t kept = samples.Size();
    savePath = QString::fromStdString((temp.Path() / "trends.csv").string());
    dock->ExportButton()->click();
    ASSERT_EQ(asked.size(), 1u);
    // The dialog is offered a suggested file name and the CSV filter, joined by a space by the
    // service above.
    EXPECT_EQ(asked[0], "trends.csv Файлы CSV (*.csv)");
    const std::string csv = ReadWholeFile(temp.Path() / "trends.csv");
    // The file must start with the UTF-8 byte order mark, which is cut off before splitting.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    const std::vector<std::vector<std::string>> lines = CsvCells(csv.substr(3));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0][0], "Время");
    const auto column = std::find(lines[0].begin(), lines[0].end(), NameOf(element, row));
    ASSERT_NE(column, lines[0].end()) << csv;
    const std::size_t at = static_cast<std::size_t>(column - lines[0].begin());
    char value[32];
    std::snprintf(value, sizeof value, "%g", shown);
    // The expected cell is %g with a comma: 507.5 becomes "507,5".
    std::replace(value, value + std::strlen(value), '.', ','); // the decimal comma
    std::size_t cells = 0;
    for (std::size_t line = 1; line < lines.size(); ++line) {
        ASSERT_EQ(lines[line].size(), lines[0].size()) << csv;
        // Every line has a cell for every column, and the time cell is always 19 characters wide.
        EXPECT_EQ(lines[line][0].size(), 19u) << lines[line][0];
        // A line may hold samples of other rows only, leaving this column empty; the filled cells
        // must match the kept samples one for one.
        if (!lines[line][at].empty()) {
            EXPECT_EQ(lines[line][at], value);
            ++cells;
        }
    }
    EXPECT_EQ(cells, kept) << csv;
    EXPECT_TRUE(boxes.empty());

    // Cancelled: nothing written. Unwritable: an error box.
    savePath.clear();
    // With no path the export returns false and shows no box.
    EXPECT_FALSE(dock->ExportCsv());
    savePath = QString::fromStdString((temp.Path() / "missing" / "x.csv").string());
    // A folder that does not exist makes the write fail, with a single box that names the path.
    EXPECT_FALSE(dock->ExportCsv());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains("missing")) << boxes[0].toStdString();
}

// A new selection without the row, and the same row shown again: its history goes on.
TEST_F(TrendDockTest, ARowThatIsNoLongerShownKeepsItsHistory) {
    ASSERT_NO_FATAL_FAILURE(ShowDevice());
    ASSERT_NO_FATAL_FAILURE(ReadOnce());
    const auto [loop, row] = FirstNumericRow();
    ASSERT_NE(loop, TLoopRows::npos);
    const std::string key = TTrendStore::KeyOf(form->Rows().Element(loop), row);
    TTrendStore& store = form->Trends()->Store();
    ASSERT_NE(store.Find(key), TTrendStore::npos);
    EXPECT_EQ(store.Row(store.Find(key)).Samples.Size(), 1u);
    // Resetting the shown data leaves the store's history of the row as it was.
    form->WMRESETDATA();
    EXPECT_EQ(store.Row(store.Find(key)).Samples.Size(), 1u);
    form->ShowSelection();
    ASSERT_NO_FATAL_FAILURE(ReadOnce());
    // Shown again and read, the row adds to its old history instead of starting over.
    EXPECT_EQ(store.Row(store.Find(key)).Samples.Size(), 2u);
}

} // namespace
