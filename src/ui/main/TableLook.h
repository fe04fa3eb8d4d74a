#pragma once
// How the loop table draws its cells: shading, value colours, row heights, tool tips, and
// the text Ctrl+C copies. Plain values; the widget measures texts and asks these.

#include "common/Colors.h"

#include <optional>
#include <string>
#include <vector>

// Odd loop rows and their parameter rows: #F1F1F1; the others white.
inline constexpr TColor ShadedRowColor = RGBColor(241, 241, 241);
inline constexpr TColor PlainRowColor = RGBColor(255, 255, 255);

// The column of values.
inline constexpr int ValueColumn = 2;
// Header and plain row height in pixels.
inline constexpr int DefaultRowHeight = 18;

struct TCellLook {
    std::optional<TColor> TextColor; // nothing: the normal text colour
    bool Bold = false;
};

// With colours on, a value that is not selected is drawn bold in its row's colour (no
// colour of its own: normal); other columns and selected rows keep the normal look.
TCellLook CellLook(int column, bool colorOn, bool selected, TColor rowColor);

// A row's height: the default, or with word wrap the tallest wrapped cell + 10, never
// lower than the default.
int RowHeight(bool wordWrap, int tallestCell);

// A cell offers its full text as a tool tip when the column is not wider than the text
// plus twice the text margin plus the cell margin (plus 61 pixels in column 0).
bool NeedsToolTip(int column, int columnWidth, int textWidth, int textMargin, int cellMargin);

// Start widths of the loop and parameter columns (the value column takes the rest): each
// as wide as its widest cell, and at least as wide as designed. When the table is too
// narrow for that, the parameter column gives way first, down to `least.Param`, then the
// loop column, down to `least.Loop`, so that the values keep `least.Value` pixels: the row's
// title, which tells the loop, is the last to be cut.
struct TColumnStart {
    int Loop = 0;
    int Param = 0;
};
struct TColumnLeast {
    int Loop = 0;
    int Param = 0;
    int Value = 0;
};
TColumnStart FitColumns(int available, TColumnLeast least, TColumnStart designed,
                        TColumnStart content);

// The selected rows as text: one line per row, cells separated by a tab, parameter rows
// indented by one tab, lines ending with CR LF.
struct TCopiedRow {
    bool Parameter = false;
    std::vector<std::string> Cells;
};
std::string CopyText(const std::vector<TCopiedRow>& rows);
