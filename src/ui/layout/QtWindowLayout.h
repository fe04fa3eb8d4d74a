#pragma once
// Between a Qt window (QMainWindow, QDialog) and its layout as plain values: bounds and show
// state of the window, the panes of its splitters and the column widths of its tables,
// found by object name (a table by the name of its view, or of its header when the header
// stands alone). Widgets without a name are left alone.

#include "ui/layout/WindowLayout.h"

class QWidget;

TWindowLayout CaptureLayout(const QWidget& window);
// Panes and columns always; bounds and show state only with placeWindow. A window not shown
// yet takes them when it is shown.
void ApplyLayout(QWidget& window, const TWindowLayout& layout, bool placeWindow);

// The screens as they are now; the main window is the program's main window when it is
// another one than `window`, the owner the window `window` was opened over.
TScreenInfo CurrentScreens(const QWidget& window);

// Lays out a window that is not shown yet, so that its splitters and tables have the sizes
// they will be shown with.
void SettleLayout(QWidget& window);
