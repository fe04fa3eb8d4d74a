/*
 * Fills a TMainFormServices with desktop versions of four services: typed message boxes, opening a
 * document in the system viewer, a saved-file notice with buttons to open the file or its folder,
 * and a save-file dialog. The zone selection, device information and window-layout entries are
 * left unset, so callers of Desktop get their unset behaviour.
 */
#include "ui/main/MainFormServices.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

TMainFormServices TMainFormServices::Desktop() {
    TMainFormServices services;
    services.ShowMessage = [](QWidget* parent, EMessageBoxKind kind, const QString& title,
                              const QString& text) {
        // MBK_Information, and any kind other than error or warning, gets the information icon.
        const QMessageBox::Icon icon = kind == MBK_Error     ? QMessageBox::Critical
                                       : kind == MBK_Warning ? QMessageBox::Warning
                                                             : QMessageBox::Information;
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    };
    services.OpenDocument = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    services.ShowSavedFile = [](QWidget* parent, const TSavedFileBox& saved) {
        QMessageBox box(QMessageBox::Information, saved.Title, saved.Text, QMessageBox::Close,
                        parent);
        QPushButton* file = box.addButton(saved.OpenFile, QMessageBox::ActionRole);
        QPushButton* folder = box.addButton(saved.OpenFolder, QMessageBox::ActionRole);
        box.setDefaultButton(file);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        // Close, or a box closed without a button, leaves the target empty, so nothing is opened.
        QString target;
        if (box.clickedButton() == file) {
            target = saved.Path;
        } else if (box.clickedButton() == folder) {
            // The folder is the file's directory, e.g. "/home/u/r.pdf" gives "/home/u".
            target = QFileInfo(saved.Path).absolutePath();
        }
        if (!target.isEmpty() && !QDesktopServices::openUrl(QUrl::fromLocalFile(target))) {
            // Every "%s" in CannotOpen becomes the path that failed to open.
            QMessageBox::warning(parent, saved.Title,
                                 QString(saved.CannotOpen).replace("%s", target));
        }
    };
    services.SaveFileName = [](QWidget* parent, const QString& title, const QString& suggested,
                               const QString& filter) {
        // The suggested name starts in the user's home folder; a cancelled dialog returns an empty
        // string.
        return QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggested),
                                            filter);
    };
    return services;
}
