/*
 * Tests the plain helpers behind the main table's look: cell styling, row heights, when a cell
 * needs a tooltip, starting column widths, loop row titles and copied text. They take numbers and
 * strings rather than widgets, so most tests are tables of inputs with expected results checked in
 * a loop.
 */
#include "ui/main/TableLook.h"

#include "ui/main/LoopElement.h"

#include <gtest/gtest.h>

namespace {

TEST(TableLook, ValueColourOnlyInTheValueColumnOfRowsNotSelected) {
    struct Case {
        int column;
        bool colorOn, selected;
        TColor color;
        bool bold;
        std::optional<TColor> text;
    };
    const TColor red = RGBColor(255, 0, 0);
    // Only column 2 of an unselected row with colouring on gets both bold and the colour. With
    // clNoColor it stays bold but gets no text colour.
    const Case cases[] = {
        {2, true, false, red, true, red},
        {2, true, true, red, false, std::nullopt},
        {2, false, false, red, false, std::nullopt},
        {1, true, false, red, false, std::nullopt},
        {0, true, false, red, false, std::nullopt},
        {2, true, false, clNoColor, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const TCellLook look = CellLook(c.column, c.colorOn, c.selected, c.color);
        // Streaming column, flag and selection names the failing case, because the loop itself
        // gives no case index.
        EXPECT_EQ(look.Bold, c.bold) << c.column << c.colorOn << c.selected;
        EXPECT_EQ(look.TextColor, c.text) << c.column << c.colorOn << c.selected;
    }
}

TEST(TableLook, RowHeights) {
    // The cases expect 18 with the flag off whatever the value; with it on, the value plus 10 but
    // never below 18, so 60 gives 70, 9 gives 19, and 8 or 5 give 18.
    EXPECT_EQ(RowHeight(false, 60), 18);
    EXPECT_EQ(RowHeight(true, 60), 70);
    EXPECT_EQ(RowHeight(true, 5), 18);
    EXPECT_EQ(RowHeight(true, 8), 18);
    EXPECT_EQ(RowHeight(true, 9), 19);
}

TEST(TableLook, ToolTipOnlyForTextsTheColumnCuts) {
    // text 100, margins 2*3 + 4 = 110; column 0 needs 61 more.
    EXPECT_TRUE(NeedsToolTip(1, 110, 100, 3, 4));
    // A column exactly as wide as text plus margins (110) still gets a tooltip; one pixel more
    // does not.
    EXPECT_FALSE(NeedsToolTip(1, 111, 100, 3, 4));
    EXPECT_TRUE(NeedsToolTip(0, 171, 100, 3, 4));
    EXPECT_FALSE(NeedsToolTip(0, 172, 100, 3, 4));
}

TEST(TableLook, ColumnsStartWideEnoughForTheirCells) {
    struct Case {
        const char* what;
        int available;
        TColumnStart content, fit;
    };
    // Designed 162 and 191 pixels; at least 100, 128 and 100 pixels.
    const Case cases[] = {
        {"room for all: both as wide as their cells", 900, {500, 240}, {500, 240}},
        {"narrow cells keep the designed widths", 740, {120, 90}, {162, 191}},
        {"the parameter column gives way first", 740, {500, 240}, {500, 140}},
        {"down to its least, then the loop column", 600, {500, 240}, {372, 128}},
        {"the values keep their least", 743, {515, 240}, {515, 128}},
        {"the loop column is cut last, not below its least", 300, {500, 240}, {100, 128}},
    };
    for (const Case& c : cases) {
        // Least widths 100, 128 and 100 apply to loop, parameter and values. At 740 with cells 500
        // and 240, the values keep 100 and the loop keeps 500, so the parameter column gets 140.
        // At 600 the parameter stops at 128 and the loop takes 600 - 128 - 100 = 372.
        const TColumnStart fit = FitColumns(c.available, {100, 128, 100}, {162, 191}, c.content);
        EXPECT_EQ(fit.Loop, c.fit.Loop) << c.what;
        EXPECT_EQ(fit.Param, c.fit.Param) << c.what;
    }
}

TEST(TableLook, LoopRowNamesPathDeviceAndElement) {
    EXPECT_EQ(LoopTitle("/0/1/3/2", "SK-1", "Loop 2"), "[/0/1/3/2] SK-1 \u00B7 Loop 2");
    // An empty device name drops that part and its separator, leaving the path in brackets and the
    // element.
    EXPECT_EQ(LoopTitle("/0/1/3/2", "", "Loop 2"), "[/0/1/3/2] Loop 2");
}

TEST(TableLook, CopiedRowsAsTabSeparatedLines) {
    const std::string text = CopyText({{false, {"[/0/1/2/3] Loop 3", "State", "Normal"}},
                                       {true, {"", "ADC", "128"}},
                                       {false, {"[/0/1/2/4] Loop 4", "", ""}}});
    // Cells are joined by tabs and each row ends with CRLF; empty cells still keep their tab, so
    // columns stay aligned when pasted.
    EXPECT_EQ(text, "[/0/1/2/3] Loop 3\tState\tNormal\r\n\tADC\t128\r\n[/0/1/2/4] Loop 4\t\t\r\n");
}

} // namespace
