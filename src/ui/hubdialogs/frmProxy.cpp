/*
 * Edits the proxy options of a hub connection. The widgets feed TProxyDialogModel, and ShowModel
 * enables the fields while the proxy is used and OK while the options differ from the given ones.
 * Edit runs the dialog modally and, on OK, writes the edited options back into the caller's set.
 */
#include "ui/hubdialogs/frmProxy.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "ui/hubdialogs/HubDialogTexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmProxy::TfrmProxy(TLangDispatcher& languages, const THubConnecOptions& given, QWidget* parent)
    : QDialog(parent), FTexts(ProxyDialogLang(languages)), FModel(given) {
    const auto caption = [this](const char* key) {
        return QString::fromStdString(FTexts.Caption(key));
    };
    const auto textHint = [this](const char* key) {
        return QString::fromStdString(FTexts.Text(LEK_OtherString, key));
    };
    setObjectName("TfrmProxy");
    setWindowTitle(caption("TfrmProxy"));
    FUsed = new QCheckBox(caption("Used"), this);
    FUsed->setObjectName("Used");
    FHost = new QLineEdit(this);
    FHost->setObjectName("Host");
    FHost->setPlaceholderText(textHint("Host.TextHint"));
    FPort = new QSpinBox(this);
    FPort->setObjectName("Port");
    FPort->setRange(0, 65535);
    FLogin = new QLineEdit(this);
    FLogin->setObjectName("Login");
    FLogin->setPlaceholderText(textHint("Login.TextHint"));
    FPasswd = new QLineEdit(this);
    FPasswd->setObjectName("Passwd");
    FPasswd->setEchoMode(QLineEdit::Password);
    FPasswd->setPlaceholderText(textHint("Passwd.TextHint"));

    auto* form = new QFormLayout;
    form->addRow(FUsed);
    form->addRow(new QLabel(caption("lbSelectHost"), this), FHost);
    form->addRow(new QLabel(caption("lbSelectPort"), this), FPort);
    form->addRow(new QLabel(caption("lbSelectLogin"), this), FLogin);
    form->addRow(new QLabel(caption("lbSelectPasswd"), this), FPasswd);
    auto* buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(caption("BitBtn1"), QDialogButtonBox::AcceptRole);
    FOk->setObjectName("BitBtn1");
    FOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmProxy::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The widgets are filled before their signals are connected, so showing the given values does
    // not go back into the model.
    const THubConnecOptions& shown = FModel.curPrm();
    FUsed->setChecked(shown.FEnabled);
    FHost->setText(QString::fromStdString(shown.FHost));
    FPort->setValue(shown.FPort);
    FLogin->setText(QString::fromStdString(shown.FUsername));
    FPasswd->setText(QString::fromStdString(shown.FPassword));
    // At this point the edited options equal the given ones, so OK starts disabled.
    ShowModel();

    connect(FUsed, &QCheckBox::toggled, this, [this](bool on) {
        FModel.SetUsed(on);
        ShowModel();
    });
    connect(FHost, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel.SetHost(text.toStdString());
        ShowModel();
    });
    connect(FPort, &QSpinBox::valueChanged, this, [this](int value) {
        // The spin box range of 0 to 65535 keeps the value within uint16.
        FModel.SetPort(static_cast<std::uint16_t>(value));
        ShowModel();
    });
    connect(FLogin, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel.SetLogin(text.toStdString());
        ShowModel();
    });
    connect(FPasswd, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel.SetPasswd(text.toStdString());
        ShowModel();
    });
    // Set after the layout is complete, so the fixed size fits all rows.
    setFixedSize(sizeHint());
}

// For example, ticking "Used" enables the fields and OK; unticking it again with nothing else
// changed disables OK once more.
void TfrmProxy::ShowModel() {
    const bool on = FModel.FieldsEnabled();
    for (QWidget* field : {static_cast<QWidget*>(FHost), static_cast<QWidget*>(FPort),
                           static_cast<QWidget*>(FLogin), static_cast<QWidget*>(FPasswd)}) {
        field->setEnabled(on);
    }
    FOk->setEnabled(FModel.OkEnabled());
}

// On Cancel, or on any result other than Accepted, `options` is left as it was.
bool TfrmProxy::Edit(TLangDispatcher& languages, THubConnecOptions& options, QWidget* parent) {
    TfrmProxy dialog(languages, options, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    options.Assign(&dialog.Model().curPrm());
    return true;
}
