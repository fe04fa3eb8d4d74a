/*
 * Tests TLoopRows, the table that shows one loop row per element with parameter rows under it,
 * using TFakeLoopElement objects owned by the fixture. Make builds the elements from keys and a
 * row count, and Show hands the table a non-owning list of pointers through SetElements. The
 * table's order can differ from the element order, so OrderKeys reads each display position back
 * through LoopAt. TRecordingView writes each notification as a short word, so a test can compare
 * everything the table reported as one string.
 */
#include "ui/main/LoopRows.h"

#include "support/FakeLoopElement.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

// Records what a view is told, as short words.
class TRecordingView : public ILoopRowsView {
public:
    void RowsAboutToReset() override { Log << "reset? "; }
    void RowsReset() override { Log << "reset "; }
    // Logs the parent row and the child counts before and after the change, as "p:b>a"; when loop
    // 1 hides its two parameter rows this reads "1:2>0".
    void ChildrenAboutToChange(std::size_t p, std::size_t b, std::size_t a) override {
        Log << "children?" << p << ":" << b << ">" << a << " ";
    }
    void ChildrenChanged(std::size_t p, std::size_t b, std::size_t a) override {
        Log << "children" << p << ":" << b << ">" << a << " ";
    }
    void RowChanged(std::size_t p) override { Log << "row" << p << " "; }
    void OrderAboutToChange() override { Log << "order? "; }
    void OrderChanged() override { Log << "order "; }
    // Returns the log and empties it, so each check sees only what was reported since the previous
    // Take.
    std::string Take() {
        std::string s = Log.str();
        Log.str("");
        return s;
    }
    std::ostringstream Log;
};

class LoopRowsTest : public ::testing::Test {
protected:
    // Keys give the elements' own order; rows are added in the order given.
    void Make(std::vector<int> keys, std::size_t rows = 3) {
        for (int key : keys) {
            elements.push_back(std::make_unique<TFakeLoopElement>(key, rows));
        }
        Show();
    }
    // The table only gets raw pointers; calling Show again hands it the current vector, as tests
    // do after building elements by hand.
    void Show() {
        std::vector<ILoopElement*> list;
        for (auto& e : elements) {
            list.push_back(e.get());
        }
        table.SetElements(list);
    }
    // For each display position p, LoopAt gives the loop index, which is also the index into
    // elements; the result is the keys in the order they are shown.
    std::vector<int> OrderKeys() const {
        std::vector<int> keys;
        for (std::size_t p = 0; p < table.LoopCount(); ++p) {
            keys.push_back(elements[table.LoopAt(p)]->FKey);
        }
        return keys;
    }

    // elements is declared before table, so the table is destroyed first while the pointers it
    // holds still point to live elements.
    std::vector<std::unique_ptr<TFakeLoopElement>> elements;
    TLoopRows table;
};

// A row count of 4 gives 3 parameter rows and 1 gives none; an element of unknown type or one
// being read shows no parameter rows even with 3 rows. Every new loop starts checked.
TEST_F(LoopRowsTest, NewSelectionIsCheckedWithParameterRowsByTheRule) {
    elements.push_back(std::make_unique<TFakeLoopElement>(1, 4)); // 3 parameter rows
    elements.push_back(std::make_unique<TFakeLoopElement>(2, 1)); // loop row only
    elements.push_back(std::make_unique<TFakeLoopElement>(3, 0)); // no rows at all
    elements.push_back(std::make_unique<TFakeLoopElement>(4, 3)); // unknown type
    elements.back()->FGoodType = false;
    elements.push_back(std::make_unique<TFakeLoopElement>(5, 3)); // being read
    elements.back()->FUpdating = true;
    Show();
    const std::size_t expected[] = {3, 0, 0, 0, 0};
    for (std::size_t loop = 0; loop < 5; ++loop) {
        SCOPED_TRACE(loop);
        EXPECT_TRUE(table.Checked(loop));
        EXPECT_EQ(table.ChildCount(loop), expected[loop]);
    }
    // Only the loop that has parameter rows is expanded.
    EXPECT_TRUE(table.Expanded(0));
    EXPECT_FALSE(table.Expanded(1));
}

// The loop row takes the element's row 0, so parameter row i shows element row i + 1: parameter
// row 1 gives "name2" and "value2", and its first column is empty.
TEST_F(LoopRowsTest, CellTextsOfLoopAndParameterRows) {
    Make({7}, 3);
    EXPECT_EQ(table.Text(0, TLoopRows::npos, 0), "[/0/1/7] loop");
    EXPECT_EQ(table.Text(0, TLoopRows::npos, 1), "name0");
    EXPECT_EQ(table.Text(0, TLoopRows::npos, 2), "value0");
    EXPECT_EQ(table.Text(0, 0, 0), "");
    EXPECT_EQ(table.Text(0, 1, 1), "name2");
    EXPECT_EQ(table.Text(0, 1, 2), "value2");
    table.SetChecked(0, false);
    EXPECT_EQ(table.Text(0, TLoopRows::npos, 1), "");
    EXPECT_EQ(table.Text(0, TLoopRows::npos, 2), "");
    EXPECT_EQ(table.VisibleChildren(0), 0u);
    EXPECT_EQ(table.ChildCount(0), 2u) << "unchecking hides the rows, it does not drop them";
}

// An element being read and one of unknown type both show the busy icon; an unchecked loop shows
// none, even while it is being read.
TEST_F(LoopRowsTest, StatusIcon) {
    Make({1, 2, 3});
    elements[1]->FUpdating = true;
    elements[2]->FGoodType = false;
    EXPECT_EQ(table.StatusIcon(0), TLoopRows::SI_Ready);
    EXPECT_EQ(table.StatusIcon(1), TLoopRows::SI_Busy);
    EXPECT_EQ(table.StatusIcon(2), TLoopRows::SI_Busy);
    table.SetChecked(1, false);
    EXPECT_EQ(table.StatusIcon(1), TLoopRows::SI_None);
}

// InvertChecks flips every loop, CheckLoops sets only the loops listed, and CheckAll(true) brings
// back both parameter rows of each loop.
TEST_F(LoopRowsTest, CheckActions) {
    Make({1, 2, 3, 4});
    table.CheckAll(false);
    EXPECT_FALSE(table.Checked(0) || table.Checked(1) || table.Checked(2) || table.Checked(3));
    table.SetChecked(2, true);
    table.InvertChecks();
    EXPECT_TRUE(table.Checked(0) && table.Checked(1) && table.Checked(3));
    EXPECT_FALSE(table.Checked(2));
    table.CheckLoops({0, 3}, false);
    EXPECT_FALSE(table.Checked(0));
    EXPECT_TRUE(table.Checked(1));
    EXPECT_FALSE(table.Checked(3));
    table.CheckAll(true);
    for (std::size_t loop = 0; loop < 4; ++loop) {
        EXPECT_TRUE(table.Checked(loop));
        EXPECT_EQ(table.VisibleChildren(loop), 2u);
    }
}

TEST_F(LoopRowsTest, SpaceTakesTheOppositeOfTheFirstSelectedRowInRowOrder) {
    Make({1, 2, 3, 4});
    table.SetChecked(1, false);
    // Selected in the order 3, 1 (row order 1, 3): row 1 is unchecked, so both get checked.
    table.ToggleSelected({3, 1});
    EXPECT_TRUE(table.Checked(1));
    EXPECT_TRUE(table.Checked(3));
    // Now loop 1 is checked and loop 3 is not; the first in row order decides, so both end up
    // unchecked.
    table.SetChecked(3, false);
    table.ToggleSelected({3, 1}); // first in row order (1) is checked: both unchecked
    EXPECT_FALSE(table.Checked(1));
    EXPECT_FALSE(table.Checked(3));
    table.ToggleSelected({}); // nothing selected: nothing changes
    EXPECT_TRUE(table.Checked(0));
    EXPECT_FALSE(table.Checked(1));
}

// UserCheck on an element of unknown type shows no rows; InitRow after its type is known shows the
// 3 parameter rows of its 4 rows and expands the loop.
TEST_F(LoopRowsTest, TickingARowOfUnknownTypeShowsNoParameterRowsUntilItsReadingEnds) {
    Make({1}, 4);
    table.SetChecked(0, false);
    elements[0]->FGoodType = false;
    table.UserCheck(0, true);
    EXPECT_EQ(table.VisibleChildren(0), 0u);
    elements[0]->FGoodType = true;
    table.InitRow(0); // the end of its reading
    EXPECT_EQ(table.VisibleChildren(0), 3u);
    EXPECT_TRUE(table.Expanded(0));
}

// An element with 2 base and 3 extended rows shows 1 parameter row. RefuseCollapse refuses the
// collapse and toggles the element's FExtend, giving 1 + 3 = 4 rows and then 1 again. An unchecked
// loop loses the button, the refusal and the expansion.
TEST_F(LoopRowsTest, CollapsingAnExtendableRowTogglesItsExtendedRows) {
    elements.push_back(std::make_unique<TFakeLoopElement>(1, 2, 3)); // 2 base + 3 extended
    elements.push_back(std::make_unique<TFakeLoopElement>(2, 2));
    Show();
    EXPECT_TRUE(table.HasExtendButton(0));
    EXPECT_FALSE(table.HasExtendButton(1));
    EXPECT_EQ(table.ChildCount(0), 1u);
    EXPECT_TRUE(table.RefuseCollapse(0));
    EXPECT_TRUE(elements[0]->FExtend);
    EXPECT_EQ(table.ChildCount(0), 4u);
    EXPECT_TRUE(table.RefuseCollapse(0));
    EXPECT_FALSE(elements[0]->FExtend);
    EXPECT_EQ(table.ChildCount(0), 1u);
    EXPECT_FALSE(table.RefuseCollapse(1)) << "other rows collapse normally";
    table.SetChecked(0, false);
    EXPECT_FALSE(table.HasExtendButton(0));
    EXPECT_FALSE(table.RefuseCollapse(0));
    EXPECT_FALSE(table.CanExpand(0));
}

// Each element has only its loop row plus 2 extended rows, so extending loop 0 gives it 2
// children; the unchecked loop 2 keeps FExtend false.
TEST_F(LoopRowsTest, ExtendAllTouchesOnlyCheckedExtendableRows) {
    for (int key = 1; key <= 3; ++key) {
        elements.push_back(std::make_unique<TFakeLoopElement>(key, 1, 2));
    }
    Show();
    table.SetChecked(2, false);
    table.ExtendAll(true);
    EXPECT_TRUE(elements[0]->FExtend);
    EXPECT_TRUE(elements[1]->FExtend);
    EXPECT_FALSE(elements[2]->FExtend);
    EXPECT_EQ(table.ChildCount(0), 2u);
    table.ExtendAll(false);
    EXPECT_FALSE(elements[0]->FExtend);
    EXPECT_EQ(table.ChildCount(0), 0u);
}

// Elements 0..3 have keys 3, 1, 4, 2; unchecking keys 3 and 2 leaves 1 and 4 checked. Ask puts the
// checked group 1, 4 before 2, 3; Desc reverses the whole list to 3, 2, 4, 1.
TEST_F(LoopRowsTest, SortStatesAndTheCheckedFirstRule) {
    Make({3, 1, 4, 2});
    // Applying the sort with no state: ascending by the elements' own order.
    EXPECT_EQ(OrderKeys(), (std::vector<int>{1, 2, 3, 4}));
    table.SetChecked(table.IndexOf(elements[0].get()), false); // key 3
    table.SetChecked(table.IndexOf(elements[3].get()), false); // key 2
    struct Case {
        TSortState state;
        std::vector<int> order;
    };
    const Case cases[] = {
        {SS_Ask, {1, 4, 2, 3}},  // checked first, each group ascending
        {SS_Desc, {3, 2, 4, 1}}, // the reverse: checked last
        {SS_None, {1, 2, 3, 4}}, // back to the elements' order, checks mixed
    };
    // Each AdvanceSort moves to the next state, in the order SS_Ask, SS_Desc, SS_None.
    for (const Case& c : cases) {
        table.AdvanceSort();
        EXPECT_EQ(table.SortState(), c.state);
        EXPECT_EQ(OrderKeys(), c.order) << int(c.state);
    }
}

// The sort state is SS_Ask. While the TSortSuppression lives, ApplySort leaves the order alone;
// when it goes out of scope the sort runs, and the now unchecked key 1 moves behind keys 2 and 3.
TEST_F(LoopRowsTest, SuppressedSortWaitsForTheEndOfTheBulkChange) {
    Make({1, 2, 3});
    table.AdvanceSort(); // SS_Ask
    TRecordingView view;
    table.SetView(&view);
    {
        TSortSuppression hold(table);
        table.SetChecked(0, false);
        table.ApplySort();
        EXPECT_EQ(OrderKeys(), (std::vector<int>{1, 2, 3})) << "no sort while suppressed";
    }
    EXPECT_EQ(OrderKeys(), (std::vector<int>{2, 3, 1}));
    EXPECT_FALSE(table.SortSuppressed());
}

// Shading follows the display position, not the loop index: loop 0 (key 2) is at position 1 and is
// shaded, loops 1 and 2 are at positions 0 and 2 and are not.
TEST_F(LoopRowsTest, OddRowsAreShadedInTheCurrentOrder) {
    Make({2, 1, 3});
    // Order 1, 2, 3: the element with key 2 (loop 0) stands at position 1.
    EXPECT_TRUE(table.Shaded(0));
    EXPECT_FALSE(table.Shaded(1));
    EXPECT_FALSE(table.Shaded(2));
}

// Unchecking loop 1 reports its children going from 2 to 0 and then repaints the row.
TEST_F(LoopRowsTest, ViewHearsOnlyTheRowsThatChanged) {
    Make({1, 2, 3}, 3);
    TRecordingView view;
    table.SetView(&view);
    table.SetChecked(1, false);
    EXPECT_EQ(view.Take(), "children?1:2>0 children1:2>0 row1 ");
    // FBase 5 gives 4 parameter rows, so InitRow reports loop 2 going from 2 children to 4 before
    // repainting it.
    elements[2]->FBase = 5;
    table.InitRow(2);
    EXPECT_EQ(view.Take(), "children?2:2>4 children2:2>4 row2 ");
    table.InitRow(0); // nothing changed but the values
    EXPECT_EQ(view.Take(), "row0 ");
}

} // namespace
