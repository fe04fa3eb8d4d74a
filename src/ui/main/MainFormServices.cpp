#include "ui/main/MainFormServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

TMainFormServices TMainFormServices::Desktop() {
    TMainFormServices services;
    services.ShowMessage = [](QWidget* parent, EMessageBoxKind kind, const QString& title,
                              const QString& text) {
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
    services.SaveFileName = [](QWidget* parent, const QString& title, const QString& filters) {
        return QFileDialog::getSaveFileName(parent, title, QString(), filters);
    };
    return services;
}
