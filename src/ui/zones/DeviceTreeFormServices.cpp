/*
 * Builds the desktop set of the zone window's services. The message box is taken from the main
 * window's desktop services, the yes/no question is a modal QMessageBox, and save and open names
 * come from QFileDialog instances. ResetMainWindow and the six line and hub dialogs stay unset.
 */
#include "ui/zones/DeviceTreeFormServices.h"

#include <QFileDialog>
#include <QMessageBox>

TDeviceTreeFormServices TDeviceTreeFormServices::Desktop() {
    TDeviceTreeFormServices services;
    services.ShowMessage = TMainFormServices::Desktop().ShowMessage;
    services.AskYesNo = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        // Application modal: every window of the program waits, not just the parent.
        box.setWindowModality(Qt::ApplicationModal);
        // Any way of closing the box other than Yes counts as No.
        return box.exec() == QMessageBox::Yes;
    };
    services.SaveFileName = [](QWidget* parent, const QString& filter) {
        // The folder must exist (the dialog's own rule); the read-only option is not offered.
        QFileDialog dialog(parent, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension gets ".json" appended.
        dialog.setDefaultSuffix("json");
        // With the dialog's own overwrite question turned off, a name that already exists is
        // returned as is.
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the window asks itself
        dialog.setOption(QFileDialog::ReadOnly, false);
        // value(0) gives an empty QString when nothing is selected, which callers read as
        // cancelled.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    services.OpenFileName = [](QWidget* parent, const QString& filter) {
        QFileDialog dialog(parent, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Only a file that already exists can be accepted.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix("json");
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    return services;
}
