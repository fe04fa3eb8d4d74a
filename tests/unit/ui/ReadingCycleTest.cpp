/*
 * Tests TReadingCycle, which starts readings of the checked elements of a TLoopRows, counts the
 * readings still outstanding and takes each end back through EndReading. Refresh is enabled again
 * only when that count reaches zero. In periodic mode the fake IPeriodTimer is started only after
 * the last end, and TimerStep starts the next cycle. The fixture builds elements through Make, and
 * End finishes an element and reports it, the way a finished reading would.
 */
#include "ui/main/ReadingCycle.h"

#include "support/FakeLoopElement.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Starts counts the calls to Start, so a test can tell the timer was started exactly once.
class TFakeTimer : public IPeriodTimer {
public:
    void SetInterval(int ms) override { Interval = ms; }
    void Start() override {
        Active = true;
        ++Starts;
    }
    void Stop() override { Active = false; }
    bool IsActive() const override { return Active; }
    int Interval = 0;
    bool Active = false;
    int Starts = 0;
};

// cycle is declared after rows and timer, which it is built from, so both exist before it and
// outlive it.
class ReadingCycleTest : public ::testing::Test {
protected:
    // Keys continue from 1 and new elements go after any existing ones, so a second Make puts its
    // first element at index 2.
    void Make(int count) {
        std::vector<ILoopElement*> list;
        for (int key = 1; key <= count; ++key) {
            elements.push_back(std::make_unique<TFakeLoopElement>(key, 3));
            list.push_back(elements.back().get());
        }
        rows.SetElements(list);
        cycle.EnableControls(true);
    }
    // The fake element is finished before the cycle hears of the end.
    void End(int i) {
        elements[i]->Finish();
        cycle.EndReading(elements[i].get());
    }

    std::vector<std::unique_ptr<TFakeLoopElement>> elements;
    TLoopRows rows;
    TFakeTimer timer;
    TReadingCycle cycle{rows, timer};
};

// Of three loops only the two checked ones are read; Refresh stays disabled until both have ended,
// and the timer stays off outside periodic mode.
TEST_F(ReadingCycleTest, RefreshReadsTheCheckedRowsAndWaitsForTheLastEnd) {
    Make(3);
    rows.SetChecked(1, false);
    cycle.Refresh();
    EXPECT_EQ(elements[0]->FUpdates, 1);
    EXPECT_EQ(elements[1]->FUpdates, 0);
    EXPECT_EQ(elements[2]->FUpdates, 1);
    EXPECT_EQ(cycle.UpdateCount(), 2);
    EXPECT_FALSE(cycle.RefreshEnabled());
    End(0);
    EXPECT_FALSE(cycle.RefreshEnabled());
    End(2);
    EXPECT_EQ(cycle.UpdateCount(), 0);
    EXPECT_TRUE(cycle.RefreshEnabled());
    EXPECT_FALSE(timer.Active);
}

// When no element accepts a reading, nothing is counted and Refresh stays enabled.
TEST_F(ReadingCycleTest, RefreshThatStartsNothingStaysEnabled) {
    Make(2);
    for (auto& e : elements) {
        e->FAccepts = false;
    }
    cycle.Refresh();
    EXPECT_EQ(cycle.UpdateCount(), 0);
    EXPECT_TRUE(cycle.RefreshEnabled());
}

// A full reading is done when FullReading returns true or the element's type is unknown; otherwise
// the reading is not full.
TEST_F(ReadingCycleTest, FullReadingFollowsTheTypeOptionOrAnUnknownType) {
    Make(2);
    elements[1]->FGoodType = false;
    cycle.Refresh();
    EXPECT_FALSE(elements[0]->FLastFull);
    EXPECT_TRUE(elements[1]->FLastFull) << "an element of unknown type reads its type";
    End(0);
    End(1);
    cycle.FullReading = [] { return true; };
    cycle.Refresh();
    EXPECT_TRUE(elements[0]->FLastFull);
}

// An end from an element that is not in the table is not counted, and a second end from the same
// element lowers the count only once: 2, then 1.
TEST_F(ReadingCycleTest, AnEndOfAnElementOutsideTheTableOrNotReadByUsIsNotCounted) {
    Make(2);
    cycle.Refresh();
    TFakeLoopElement stranger(9, 1);
    cycle.EndReading(&stranger);
    EXPECT_EQ(cycle.UpdateCount(), 2);
    // A lost element reports an end although no reading was started; the count must hold.
    cycle.EndReading(elements[0].get());
    cycle.EndReading(elements[0].get());
    EXPECT_EQ(cycle.UpdateCount(), 1);
    EXPECT_FALSE(cycle.RefreshEnabled());
}

// Five seconds become an interval of 5000 ms. Switching on starts a cycle at once, and the timer
// starts only after the second end. TimerStep stops the timer and reads both elements again,
// giving each 2 readings.
TEST_F(ReadingCycleTest, PeriodicReadingRestartsOnePeriodAfterTheLastEnd) {
    Make(2);
    cycle.SetPeriodSeconds(5);
    cycle.SwitchPeriodic(true, 5000);
    EXPECT_EQ(timer.Interval, 5000);
    EXPECT_TRUE(cycle.PeriodLatched());
    EXPECT_FALSE(cycle.RefreshEnabled());
    EXPECT_EQ(cycle.UpdateCount(), 2) << "nothing outstanding: the first cycle starts at once";
    EXPECT_FALSE(timer.Active);
    End(0);
    EXPECT_FALSE(timer.Active) << "not before the last reading has ended";
    End(1);
    EXPECT_TRUE(timer.Active);
    EXPECT_EQ(timer.Starts, 1);
    cycle.TimerStep();
    EXPECT_FALSE(timer.Active);
    EXPECT_EQ(elements[0]->FUpdates, 2);
    EXPECT_EQ(cycle.UpdateCount(), 2);
}

// Switching off while two readings are out keeps Refresh disabled until both have ended, and the
// timer is not started.
TEST_F(ReadingCycleTest, SwitchingOffWhileReadingLeavesRefreshDisabledUntilTheLastEnd) {
    Make(2);
    cycle.SwitchPeriodic(true, 1000);
    cycle.SwitchPeriodic(false, 1000);
    EXPECT_FALSE(cycle.PeriodLatched());
    EXPECT_FALSE(cycle.RefreshEnabled());
    End(0);
    EXPECT_FALSE(cycle.RefreshEnabled());
    End(1);
    EXPECT_TRUE(cycle.RefreshEnabled());
    EXPECT_FALSE(timer.Active);
}

// With no checked loop the cycle starts nothing, yet the timer is started again; switching off
// stops it and enables Refresh.
TEST_F(ReadingCycleTest, PeriodicCycleThatStartsNothingIsArmedAgain) {
    Make(1);
    rows.SetChecked(0, false);
    cycle.SwitchPeriodic(true, 2000);
    EXPECT_TRUE(timer.Active) << "polling goes on while the toggle is down";
    cycle.SwitchPeriodic(false, 2000);
    EXPECT_FALSE(timer.Active);
    EXPECT_TRUE(cycle.RefreshEnabled());
}

// Seconds are clamped to 1..360 and the interval is set at once: 0 gives 1000 ms and 999 gives
// 360000 ms.
TEST_F(ReadingCycleTest, PeriodIsClampedAndTakenAtOnce) {
    Make(1);
    const std::pair<int, int> cases[] = {{1, 1000}, {0, 1000}, {360, 360000}, {999, 360000}};
    for (const auto& [seconds, ms] : cases) {
        cycle.SetPeriodSeconds(seconds);
        EXPECT_EQ(timer.Interval, ms) << seconds;
    }
}

TEST_F(ReadingCycleTest, UpdateSelectedReadsCheckedLoopsAndParentsOfExpandedParameterRows) {
    Make(3);
    rows.SetChecked(1, false);
    int messages = 0;
    cycle.ProcessMessages = [&] { ++messages; };
    // Loop 1 (unchecked) is skipped; a parameter row of loop 2 reads loop 2, twice selected
    // but read once since it is then being read.
    cycle.UpdateSelected({{1, TLoopRows::npos}, {2, 0}, {2, 1}, {0, TLoopRows::npos}});
    EXPECT_EQ(elements[0]->FUpdates, 1);
    EXPECT_EQ(elements[1]->FUpdates, 0);
    EXPECT_EQ(elements[2]->FUpdates, 1);
    EXPECT_FALSE(elements[2]->FLastFull);
    // ProcessMessages runs once for each of the 4 selected entries, even for the ones that start
    // no reading.
    EXPECT_EQ(messages, 4);
    EXPECT_EQ(cycle.UpdateCount(), 2);
}

// Reading an element of unknown type hides its two parameter rows; once the reading ends they are
// back.
TEST_F(ReadingCycleTest, ReadingAnElementOfUnknownTypeDropsItsParameterRows) {
    Make(1);
    EXPECT_EQ(rows.ChildCount(0), 2u);
    elements[0]->FGoodType = false;
    cycle.IconClick(0);
    EXPECT_EQ(rows.ChildCount(0), 0u);
    End(0);
    EXPECT_EQ(rows.ChildCount(0), 2u);
}

// After Clear and ForgetReadings the count is 0. The second Make adds the element at index 2, and
// its end alone brings the count back to zero.
TEST_F(ReadingCycleTest, EmptiedTableForgetsItsReadings) {
    Make(2);
    cycle.Refresh();
    rows.Clear();
    cycle.ForgetReadings();
    EXPECT_EQ(cycle.UpdateCount(), 0);
    Make(1);
    cycle.Refresh();
    End(2);
    EXPECT_TRUE(cycle.RefreshEnabled());
}

} // namespace

namespace {

// Counts what the view is told while readings start and end.
class TCountingView : public ILoopRowsView {
public:
    // Counts only row repaints and status icon changes.
    void RowChanged(std::size_t) override { ++Rows; }
    void StatusChanged(std::size_t) override { ++Statuses; }
    int Rows = 0;
    int Statuses = 0;
};

// Starting three readings changes three icons and repaints no row; each end repaints its row once.
TEST_F(ReadingCycleTest, StartingAReadingRepaintsTheIconAndItsEndTheWholeRow) {
    Make(3);
    TCountingView view;
    rows.SetView(&view);
    cycle.Refresh();
    EXPECT_EQ(view.Statuses, 3);
    EXPECT_EQ(view.Rows, 0) << "the values do not change before the answers";
    End(1);
    EXPECT_EQ(view.Rows, 1);
    // The view is a local of this test while the table is a fixture member, so the table must drop
    // its pointer before the view goes away.
    rows.SetView(nullptr);
}

} // namespace
