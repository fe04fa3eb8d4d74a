// The line monitor window on the offscreen platform against velta-sim's demo devices 1 and
// 2 on a pseudo-terminal: shown from the View menu, it lists the open line, attaches to its
// session and shows the frames; the filter, the pause and copy work on the live stream;
// hiding the window or removing the line detaches the monitor.

#include "ui/monitor/LineMonitorDock.h"

#include "line/ComPortProperty.h"
#include "support/PumpEvents.h"
#include "support/SimLineWindowTest.h"
#include "ui/follow/EndFollower.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QWheelEvent>
#include <chrono>
#include <set>

namespace {

using namespace std::chrono_literals;

constexpr int Port = 6;

class LineMonitorDockTest : public TSimLineWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartLineAndWindow(Port, TMainFormServices{}, {1, 2}));
        dock = form->LineMonitor();
        ASSERT_NE(dock, nullptr);
    }
    void OpenLineAndShowDock() {
        ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, true));
        QAction* view = form->findChild<QAction*>("ViewLineMonitor");
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->isChecked()); // off by default
        EXPECT_FALSE(dock->isVisible());
        view->trigger();
        ASSERT_TRUE(dock->isVisible());
        ASSERT_TRUE(PumpUntil([&] { return dock->AttachedPort() == Port; }, 30s));
        EXPECT_EQ(dock->LineBox()->count(), 1);
        EXPECT_EQ(dock->LineBox()->currentText(), "COM6");
    }
    // The addresses of the answers among the rows shown.
    std::set<int> AnswerAddresses() const {
        std::set<int> addresses;
        for (std::size_t i = 0; i < dock->Rows().Count(); ++i) {
            const TMonitorRow& row = dock->Rows().Row(i);
            if (row.Cells[MC_Dir] == "rx") {
                addresses.insert(row.Address);
            }
        }
        return addresses;
    }
    std::uint64_t LinePolls() const {
        const auto quality = local->LineQuality(Port);
        return quality ? quality->Line.Polls : 0;
    }

    // The table shows its last row, and more rows than fit are there.
    void ExpectTheNewestRowInSight() const {
        QApplication::processEvents(); // the table is laid out after the rows came
        const QTableView* table = dock->Table();
        const QScrollBar* scroll = table->verticalScrollBar();
        EXPECT_GT(scroll->maximum(), 0);
        EXPECT_EQ(scroll->value(), scroll->maximum());
        const int last = table->model()->rowCount() - 1;
        EXPECT_LE(table->visualRect(table->model()->index(last, 0)).bottom(),
                  table->viewport()->height());
    }
    // Waits until `rows` more rows came into the table.
    void WaitForRows(std::size_t rows) {
        const std::size_t from = dock->Rows().Count();
        ASSERT_TRUE(PumpUntil([&] { return dock->Rows().Count() >= from + rows; }, 60s));
    }

    TLineMonitorDock* dock = nullptr;
};

TEST_F(LineMonitorDockTest, ShowsTheFramesOfTheChosenLineFiltersPausesAndCopies) {
    ASSERT_NO_FATAL_FAILURE(OpenLineAndShowDock());
    // Both devices answer; nothing else does.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return AnswerAddresses() == std::set<int>{1, 2};
        },
        60s))
        << dock->Rows().Count();
    EXPECT_EQ(dock->Table()->model()->rowCount(), static_cast<int>(dock->Rows().Count()));

    // Filter: only address 2, on the rows kept and on those that come.
    dock->AddressField()->setText("2");
    const std::size_t filtered = dock->Rows().Count();
    ASSERT_TRUE(PumpUntil([&] { return dock->Rows().Count() >= filtered + 4; }, 60s));
    for (std::size_t i = 0; i < dock->Rows().Count(); ++i) {
        ASSERT_EQ(dock->Rows().Row(i).Address, 2) << i;
    }
    EXPECT_EQ(dock->Table()->model()->rowCount(), static_cast<int>(dock->Rows().Count()));

    // Pause: frames are counted, no row comes.
    dock->PauseButton()->click();
    const std::size_t paused = dock->Rows().Count();
    ASSERT_TRUE(PumpUntil([&] { return dock->Rows().SkippedWhilePaused() >= 10; }, 60s));
    EXPECT_EQ(dock->Rows().Count(), paused);
    EXPECT_EQ(dock->Table()->model()->rowCount(), static_cast<int>(paused));

    // Copy two selected rows: tab-separated cells, CR LF line ends.
    ASSERT_GE(paused, 2u);
    QItemSelectionModel* selection = dock->Table()->selectionModel();
    selection->select(dock->Table()->model()->index(1, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(dock->Table()->model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QApplication::clipboard()->clear();
    dock->findChild<QToolButton*>("MonitorCopy")->click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.toStdString(), dock->Rows().CopyText({0, 1}));
    EXPECT_EQ(copied.count("\r\n"), 2) << copied.toStdString();
    EXPECT_EQ(copied.split("\r\n").front().count('\t'), MC_Count - 1) << copied.toStdString();
    EXPECT_EQ(copied.split("\r\n").front().split('\t').at(MC_Address), "2");

    // Back from the pause and without the filter, rows come again.
    dock->PauseButton()->click();
    dock->AddressField()->clear();
    const std::size_t resumed = dock->Rows().Count();
    ASSERT_TRUE(PumpUntil([&] { return dock->Rows().Count() > resumed; }, 60s));
}

TEST_F(LineMonitorDockTest, TableFollowsNewRowsAfterTheFilterIsTypedAndCleared) {
    ASSERT_NO_FATAL_FAILURE(OpenLineAndShowDock());
    QScrollBar* scroll = dock->Table()->verticalScrollBar();
    ASSERT_TRUE(PumpUntil([&] { return scroll->maximum() > 0; }, 60s)) << "more rows than fit";
    ASSERT_NO_FATAL_FAILURE(WaitForRows(10));
    ExpectTheNewestRowInSight();

    dock->AddressField()->setText("2");
    ASSERT_NO_FATAL_FAILURE(WaitForRows(4));
    dock->AddressField()->clear();
    ASSERT_NO_FATAL_FAILURE(WaitForRows(10));
    ExpectTheNewestRowInSight();
    auto* note = dock->Table()->findChild<QToolButton*>("FollowNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
}

TEST_F(LineMonitorDockTest, TableScrolledUpSaysItIsPausedAndFollowsAgainOnAClick) {
    ASSERT_NO_FATAL_FAILURE(OpenLineAndShowDock());
    QTableView* table = dock->Table();
    QScrollBar* scroll = table->verticalScrollBar();
    ASSERT_TRUE(PumpUntil([&] { return scroll->maximum() > 3; }, 60s)) << "more rows than fit";
    auto* note = table->findChild<QToolButton*>("FollowNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());

    // The user scrolls up: the rows in sight stay, the note counts the frames that come.
    const QPointF at = QRectF(table->viewport()->rect()).center();
    QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->viewport(), &wheel);
    const int position = scroll->value();
    ASSERT_LT(position, scroll->maximum());
    const std::size_t rows = dock->Rows().Count();
    ASSERT_NO_FATAL_FAILURE(WaitForRows(6));
    QApplication::processEvents();
    EXPECT_EQ(scroll->value(), position);
    EXPECT_TRUE(note->isVisible());
    const std::size_t unseen = dock->Rows().Count() - rows;
    EXPECT_EQ(dock->Follower().Unseen(), unseen);
    EXPECT_EQ(note->text(), QString("Прокрутка остановлена, новых кадров: %1").arg(unseen));

    // A click on the note: the table follows again.
    note->click();
    EXPECT_FALSE(note->isVisible());
    ASSERT_NO_FATAL_FAILURE(WaitForRows(6));
    ExpectTheNewestRowInSight();
}

TEST_F(LineMonitorDockTest, HidingTheWindowDetachesTheMonitor) {
    ASSERT_NO_FATAL_FAILURE(OpenLineAndShowDock());
    ASSERT_TRUE(PumpUntil([&] { return dock->Rows().Seen() >= 10; }, 60s));
    form->findChild<QAction*>("ViewLineMonitor")->trigger();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(dock->AttachedPort(), 0);
    const std::uint64_t seen = dock->Rows().Seen();
    // The line goes on polling; the window counts nothing more.
    const std::uint64_t polls = LinePolls();
    ASSERT_TRUE(PumpUntil([&] { return LinePolls() >= polls + 20; }, 60s));
    dock->Drain();
    EXPECT_EQ(dock->Rows().Seen(), seen);

    // Shown again, it attaches again.
    form->findChild<QAction*>("ViewLineMonitor")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return dock->Rows().Seen() > seen; }, 60s));
}

TEST_F(LineMonitorDockTest, ARemovedLineLeavesTheListAndTheMonitor) {
    ASSERT_NO_FATAL_FAILURE(OpenLineAndShowDock());
    ASSERT_TRUE(PumpUntil([&] { return dock->Rows().Seen() >= 4; }, 60s));
    local->RemoveLine(Port);
    EXPECT_EQ(dock->AttachedPort(), 0);
    ASSERT_TRUE(PumpUntil([&] { return dock->LineBox()->count() == 0; }, 30s));
    EXPECT_FALSE(dock->LineBox()->isEnabled());
    EXPECT_TRUE(dock->findChild<QLabel*>("MonitorNoLines")->isVisible());
    // Opened again, the line is offered and watched again.
    const std::uint64_t seen = dock->Rows().Seen();
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, true));
    ASSERT_TRUE(PumpUntil([&] { return dock->AttachedPort() == Port; }, 30s));
    ASSERT_TRUE(PumpUntil([&] { return dock->Rows().Seen() > seen; }, 60s));
}

} // namespace
