/*
 * Small helpers the loop table asks while drawing: a cell's look, row height, whether a tool tip
 * is needed, start column widths, and the Ctrl+C text.
 */
#include "ui/main/TableLook.h"

#include <algorithm>

TCellLook CellLook(int column, bool colorOn, bool selected, TColor rowColor) {
    TCellLook look;
    // Only unselected cells of the value column with colours on differ from the default look.
    if (column != ValueColumn || !colorOn || selected) {
        return look;
    }
    look.Bold = true;
    if (rowColor != clNoColor) {
        look.TextColor = rowColor;
    }
    return look;
}

int RowHeight(bool wordWrap, int tallestCell) {
    if (!wordWrap) {
        return DefaultRowHeight;
    }
    return std::max(DefaultRowHeight, tallestCell + 10);
}

bool NeedsToolTip(int column, int columnWidth, int textWidth, int textMargin, int cellMargin) {
    // Column 0 needs 61 more pixels before its text counts as fitting.
    const int room = textWidth + 2 * textMargin + cellMargin + (column == 0 ? 61 : 0);
    return columnWidth <= room;
}

TColumnStart FitColumns(int available, TColumnLeast least, TColumnStart designed,
                        TColumnStart content) {
    const int room = available - least.Value;
    TColumnStart fit;
    // Example: available 500, least {50,40,100}, designed {120,100}, content {200,150} gives room
    // 400, Loop 200, Param 150. With available 300, room is 200, Loop is max(50, min(200,160)) =
    // 160, and Param is max(40, min(150,40)) = 40. If the least widths alone exceed available, the
    // total exceeds it too.
    fit.Loop =
        std::max(least.Loop, std::min(std::max(designed.Loop, content.Loop), room - least.Param));
    fit.Param =
        std::max(least.Param, std::min(std::max(designed.Param, content.Param), room - fit.Loop));
    return fit;
}

std::string CopyText(const std::vector<TCopiedRow>& rows) {
    std::string text;
    for (const TCopiedRow& row : rows) {
        std::vector<std::string> cells = row.Cells;
        // The first column of a parameter row is empty: its cells follow one tab in.
        std::size_t first = row.Parameter && !cells.empty() && cells.front().empty() ? 1 : 0;
        if (row.Parameter) {
            text += "\t";
        }
        for (std::size_t i = first; i < cells.size(); ++i) {
            if (i > first) {
                text += "\t";
            }
            text += cells[i];
        }
        text += "\r\n";
    }
    return text;
}
