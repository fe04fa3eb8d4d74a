#pragma once
// What the zone selection window asks of the program around it: boxes, file names, the
// reset of the main window and the line and hub dialogs. Tests replace them, so that no
// box or dialog blocks. A dialog that is not set leaves its actions disabled.

#include "ui/main/MainFormServices.h"

#include <QString>
#include <functional>

class QWidget;

struct TDeviceTreeFormServices {
    std::function<void(QWidget* parent, EMessageBoxKind kind, const QString& title,
                       const QString& text)>
        ShowMessage;
    // A question with Yes and No; true on Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> AskYesNo;
    // A file name to save to or to load from; empty when the user cancelled. `filter` is
    // in the file dialog's form ("Name (*.json)").
    std::function<QString(QWidget* parent, const QString& filter)> SaveFileName;
    std::function<QString(QWidget* parent, const QString& filter)> OpenFileName;
    // Message 1028 to the main window: it has emptied its loop table when this returns.
    std::function<void()> ResetMainWindow;

    // The line and hub dialogs, modal to the window; true on OK (for the delete dialogs:
    // when the deletion was confirmed).
    std::function<bool(QWidget* parent)> AddLine;
    std::function<bool(QWidget* parent)> EditLine;
    std::function<bool(QWidget* parent)> DeleteLine;
    std::function<bool(QWidget* parent)> AddHub;
    std::function<bool(QWidget* parent)> EditHub;
    std::function<bool(QWidget* parent)> DeleteHub;

    // Boxes by QMessageBox, file names by QFileDialog; no dialogs.
    static TDeviceTreeFormServices Desktop();
};
