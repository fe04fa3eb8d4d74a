#pragma once
// TfrmProxy: edits the HTTP proxy a hub is reached through. The rules live in
// TProxyDialogModel; on OK the given options receive the edited ones.

#include "ui/hubdialogs/ProxyDialogModel.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TLangContainer;
class TLangDispatcher;

class TfrmProxy : public QDialog {
    Q_OBJECT
public:
    TfrmProxy(TLangDispatcher& languages, const THubConnecOptions& given,
              QWidget* parent = nullptr);

    const TProxyDialogModel& Model() const { return FModel; }
    QCheckBox* UsedBox() const { return FUsed; }
    QLineEdit* HostEditor() const { return FHost; }
    QSpinBox* PortEditor() const { return FPort; }
    QLineEdit* LoginEditor() const { return FLogin; }
    QLineEdit* PasswdEditor() const { return FPasswd; }
    QPushButton* OkButton() const { return FOk; }

    // Opens the dialog modally over `parent` with `options`; on OK they receive the edited
    // options. True when OK was pressed.
    static bool Edit(TLangDispatcher& languages, THubConnecOptions& options, QWidget* parent);

private:
    void ShowModel();

    TLangContainer& FTexts;
    TProxyDialogModel FModel;
    QCheckBox* FUsed = nullptr;
    QLineEdit* FHost = nullptr;
    QSpinBox* FPort = nullptr;
    QLineEdit* FLogin = nullptr;
    QLineEdit* FPasswd = nullptr;
    QPushButton* FOk = nullptr;
};
