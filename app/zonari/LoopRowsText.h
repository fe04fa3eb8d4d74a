#pragma once
// The loop rows of the main window's table in sight, one a line: where the row's title is
// drawn in the window ("x y width height", its margins included), how wide the whole title
// is in the table's font, and the title, separated by blanks. The demo prints it beside the
// main window's picture, for checks that compare the drawn text with what it should be.

#include <QString>

class TMainForm;

QString LoopRowsText(const TMainForm& form);
