#pragma once
// What the main window asks of the program around it: message boxes, opening a document,
// the other windows and the window-layout store. Tests replace them, so that no box
// blocks and no viewer starts.

#include <QString>
#include <functional>

class QWidget;

enum EMessageBoxKind { MBK_Error, MBK_Warning, MBK_Information };

// A file the program saved, told with buttons that open it or its folder. The texts come
// from the window's language; CannotOpen has a "%s" for the path.
struct TSavedFileBox {
    QString Title, Text, Path, OpenFile, OpenFolder, CannotOpen;
};

struct TMainFormServices {
    // A box with an icon and one OK button, modal to the program, titled `title`.
    std::function<void(QWidget* parent, EMessageBoxKind kind, const QString& title,
                       const QString& text)>
        ShowMessage;
    // Opens a document with the system's viewer for its type; false when none opened it.
    std::function<bool(const QString& path)> OpenDocument;
    // Tells that a file was saved and offers to open it or its folder. Unset: not told.
    std::function<void(QWidget* parent, const TSavedFileBox& box)> ShowSavedFile;
    // The file to save a document to (`suggested` file name, `filter` of file types);
    // empty when the user cancels. Unset: nothing is saved.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested,
                          const QString& filter)>
        SaveFileName;
    // The zone selection window (modal); true on OK. Unset: the menu item does nothing.
    std::function<bool(QWidget* mainWindow)> OpenZoneSelection;
    // The device information window.
    std::function<void()> OpenDeviceInfo;
    // The window-layout store: the main window's layout saved (as the designed default or
    // as the last one), loaded, and the designed one restored. Unset: the window keeps its
    // designed layout.
    std::function<void(QWidget& window, bool isDefault)> SaveLayout;
    std::function<void(QWidget& window, bool isDefault)> LoadLayout;
    std::function<void(QWidget& window)> DefaultLayout;

    // Boxes by QMessageBox, documents and folders by QDesktopServices, files by QFileDialog.
    static TMainFormServices Desktop();
};
