// When a growing list shows its newest line: the rule (TFollowEnd) on its own, and the
// follower (TEndFollower) on scroll areas of the offscreen platform, whose ranges change
// after the lines came as they do when scroll bars come and go.

#include "ui/follow/FollowEnd.h"

#include "ui/follow/EndFollower.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStringListModel>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A step: 'a' n lines added, 'u' the view moved up, 'e' the view moved to the end.
struct TStep {
    char What;
    std::size_t Lines = 0;
};

struct TRuleCase {
    std::string Name;
    std::vector<TStep> Steps;
    bool Following;
    std::size_t Unseen;
    bool LastAddedFollows;
};

void PrintTo(const TRuleCase& rule, std::ostream* out) {
    *out << rule.Name;
}

class FollowEndRule : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(FollowEndRule, FollowsUntilMovedAwayAndCountsWhatCameSince) {
    TFollowEnd rule;
    bool lastAdded = true;
    for (const TStep& step : GetParam().Steps) {
        if (step.What == 'a') {
            lastAdded = rule.Added(step.Lines);
        } else {
            rule.Moved(step.What == 'e');
        }
    }
    EXPECT_EQ(rule.Following(), GetParam().Following);
    EXPECT_EQ(rule.Unseen(), GetParam().Unseen);
    EXPECT_EQ(lastAdded, GetParam().LastAddedFollows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowEndRule,
    ::testing::Values(
        TRuleCase{"NewListFollows", {{'a', 5}, {'a', 1}}, true, 0, true},
        TRuleCase{"MovedUpCounts", {{'a', 5}, {'u'}, {'a', 2}, {'a', 3}}, false, 5, false},
        TRuleCase{"BackAtTheEndForgetsTheCount", {{'u'}, {'a', 4}, {'e'}}, true, 0, false},
        TRuleCase{"FollowsAgainAfterTheEnd", {{'u'}, {'a', 4}, {'e'}, {'a', 1}}, true, 0, true},
        TRuleCase{
            "MovesAboveTheEndKeepTheCount", {{'u'}, {'a', 2}, {'u'}, {'a', 1}}, false, 3, false}),
    [](const auto& info) { return info.param.Name; });

// A scroll area whose vertical range the test sets as a view would on new lines, on a
// taller or wider content, or when a horizontal scroll bar takes room.
class EndFollowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        area.resize(200, 100);
        area.show();
        follower = new TEndFollower(area);
        follower->SetTexts("%1 new", "back to the end");
        note = area.findChild<QToolButton*>("FollowNote");
        ASSERT_NE(note, nullptr);
    }
    QScrollBar* bar() { return area.verticalScrollBar(); }
    void Lines(int maximum, std::size_t added) {
        bar()->setRange(0, maximum);
        follower->Added(added);
    }

    QAbstractScrollArea area;
    TEndFollower* follower = nullptr;
    QToolButton* note = nullptr;
};

TEST_F(EndFollowerTest, ARangeThatGrowsAfterTheLinesCameKeepsTheViewAtTheEnd) {
    follower->Added(3); // the view lays itself out only later
    bar()->setRange(0, 10);
    EXPECT_EQ(bar()->value(), 10);
    bar()->setRange(0, 11); // a horizontal scroll bar came and took a line
    EXPECT_EQ(bar()->value(), 11);
    EXPECT_TRUE(follower->Following());
    EXPECT_TRUE(note->isHidden());
}

TEST_F(EndFollowerTest, AMoveOfTheUserStopsItAndShowsTheCountUntilTheEnd) {
    Lines(10, 10);
    bar()->setValue(4); // the user scrolls up
    Lines(12, 2);
    bar()->setRange(0, 13);
    EXPECT_EQ(bar()->value(), 4);
    EXPECT_FALSE(follower->Following());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "2 new");
    EXPECT_EQ(note->toolTip(), "back to the end");
    EXPECT_TRUE(area.viewport()->geometry().contains(note->geometry()));
    Lines(14, 3);
    EXPECT_EQ(note->text(), "5 new");

    bar()->setValue(bar()->maximum()); // the user is back at the end
    EXPECT_TRUE(follower->Following());
    EXPECT_TRUE(note->isHidden());
    Lines(20, 6);
    EXPECT_EQ(bar()->value(), 20);
}

TEST_F(EndFollowerTest, AClickOnTheNoteTakesTheViewToTheEnd) {
    Lines(10, 10);
    bar()->setValue(0);
    Lines(12, 2);
    note->click();
    EXPECT_EQ(bar()->value(), 12);
    EXPECT_TRUE(follower->Following());
    EXPECT_TRUE(note->isHidden());
}

TEST_F(EndFollowerTest, AContentThatShrinksUnderAStoppedViewBringsItToTheEnd) {
    Lines(10, 10);
    bar()->setValue(8);
    bar()->setRange(0, 5); // fewer lines: the view is at the end again
    EXPECT_TRUE(follower->Following());
    Lines(9, 4);
    EXPECT_EQ(bar()->value(), 9);
}

// A table whose model is reset with more rows, as a filter that is cleared does.
TEST(EndFollowerOnATable, FollowsAcrossAModelResetWithMoreRows) {
    QStringListModel model;
    QTableView table;
    table.setModel(&model);
    table.resize(200, 120);
    table.show();
    auto* follower = new TEndFollower(table);
    QStringList rows;
    auto grow = [&](int count) {
        for (int i = 0; i < count; ++i) {
            rows << QString("row %1").arg(rows.size());
        }
    };
    grow(50);
    model.setStringList(rows);
    follower->Added(50);
    QApplication::processEvents();
    QScrollBar* bar = table.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    model.setStringList(rows.mid(0, 3)); // a filter that leaves a few rows
    QApplication::processEvents();
    grow(100);
    model.setStringList(rows); // the filter cleared
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect last = table.visualRect(model.index(149, 0));
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), table.viewport()->height()) << "the last row is in sight";
    EXPECT_TRUE(follower->Following());
}

// A table at its bound of rows: each batch resets the model with as many rows as before.
TEST(EndFollowerOnATable, FollowsAcrossResetsWithTheSameNumberOfRows) {
    QStringListModel model;
    QTableView table;
    table.setModel(&model);
    table.resize(200, 120);
    table.show();
    auto* follower = new TEndFollower(table);
    QStringList rows;
    for (int i = 0; i < 50; ++i) {
        rows << QString("row %1").arg(i);
    }
    model.setStringList(rows);
    follower->Added(50);
    QApplication::processEvents();
    QScrollBar* bar = table.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (int batch = 0; batch < 5; ++batch) {
        rows = rows.mid(3);
        rows << "new"
             << "new"
             << "new";
        model.setStringList(rows);
        follower->Added(3);
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum()) << batch;
    }
    EXPECT_TRUE(follower->Following());
}

} // namespace
