/*
 * Drives the add or edit hub dialog. The widgets feed every change into THubDialogModel, and
 * ShowFields or ShowEnabling push the model back into the widgets with signals blocked. OK starts
 * an asynchronous THubTryConnect. Its end arrives in TestEnded, which turns the outcome into a
 * message through HubTestMessage. On success the hub is added; on a certificate question the user
 * may trust it and OK is run again. FChecker marks a running test, and StopTest, called from done
 * and the destructor, is what ends it early.
 */
#include "ui/hubdialogs/frmAddAdapter.h"

#include "hub/HubCertificates.h"
#include "hub/HubTryConnect.h"
#include "support/LangContainer.h"
#include "support/LangDataModule.h"
#include "support/LangDispatcher.h"
#include "ui/hubdialogs/HubDialogTexts.h"
#include "ui/hubdialogs/HubTrustQuestion.h"
#include "ui/hubdialogs/frmProxy.h"
#include "ui/layout/FormState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TfrmAddAdapter::TfrmAddAdapter(TDeviceController& controller, TLangDispatcher& languages,
                               TIniSettings& settings, TDeviceTreeFormServices services,
                               QWidget* parent)
    : QDialog(parent), FController(controller), FLanguages(languages),
      FTexts(HubDialogLang(languages)), FServices(std::move(services)) {
    // Default proxy editor. It stays replaceable through the public member, and ProxyClicked only
    // calls it when it is set.
    EditProxy = [this](QWidget* owner, THubConnecOptions& options) {
        return TfrmProxy::Edit(FLanguages, options, owner);
    };
    setObjectName("TfrmAddAdapter");
    setWindowTitle(Caption("TfrmAddAdapter"));
    BuildControls();
    ShowFields();
    setFixedSize(sizeHint());
    // The form state is created only after the fixed size is set.
    FFormState = new TFormState(*this, "TfrmAddAdapter", WP_OwnerFormCenter, settings);
    FFormState->SaveState("", true);
    FFormState->LoadState();
}

// StopTest runs first so that a test still running can no longer call TestEnded on a dialog being
// destroyed.
TfrmAddAdapter::~TfrmAddAdapter() {
    StopTest();
    FFormState->SaveState();
}

// Also used for texts that go to the window title; Tell does its own CR LF conversion.
QString TfrmAddAdapter::Text(const char* key) const {
    // The catalogue keeps the line breaks of its texts as CR LF.
    return QString::fromStdString(FTexts.Text(LEK_String, key)).replace("\r\n", "\n");
}

QString TfrmAddAdapter::Caption(const char* key) const {
    return QString::fromStdString(FTexts.Caption(key));
}

void TfrmAddAdapter::BuildControls() {
    const auto textHint = [this](const char* key) {
        return QString::fromStdString(FTexts.Text(LEK_OtherString, key));
    };
    FPoller = new QComboBox(this);
    FPoller->setObjectName("cbSelectPoller");
    // Only one hub type is offered, so the selector is shown but disabled.
    FPoller->addItem(HubTypeName(htKT80Hub));
    FPoller->setEnabled(false);
    FHost = new QLineEdit(this);
    FHost->setObjectName("Host");
    FHost->setPlaceholderText(textHint("Host.TextHint"));
    FHubList = new QComboBox(this);
    FHubList->setObjectName("cbHubList");
    // "type host:port" whole: two hubs on one address differ only in the port.
    FHubList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FHubList->setVisible(false);
    auto* hostPlace = new QWidget(this);
    auto* hostLine = new QHBoxLayout(hostPlace);
    hostLine->setContentsMargins(0, 0, 0, 0);
    hostLine->addWidget(FHost);
    hostLine->addWidget(FHubList);
    FPort = new QSpinBox(this);
    FPort->setObjectName("Port");
    // The full TCP port range; 0 is allowed here and left for the model to judge.
    FPort->setRange(0, 65535);
    FLogin = new QLineEdit(this);
    FLogin->setObjectName("Login");
    FLogin->setPlaceholderText(textHint("Login.TextHint"));
    FPasswd = new QLineEdit(this);
    FPasswd->setObjectName("Passwd");
    FPasswd->setEchoMode(QLineEdit::Password);
    FPasswd->setPlaceholderText(textHint("Passwd.TextHint"));
    FSSL = new QCheckBox(Caption("cbSSL"), this);
    FSSL->setObjectName("cbSSL");
    FProxyButton = new QPushButton(Caption("btnProxy"), this);
    FProxyButton->setObjectName("btnProxy");

    auto* form = new QFormLayout;
    form->addRow(new QLabel(Caption("lbSelectPoller"), this), FPoller);
    form->addRow(new QLabel(Caption("lbSelectHost"), this), hostPlace);
    form->addRow(new QLabel(Caption("lbSelectPort"), this), FPort);
    form->addRow(new QLabel(Caption("lbSelectLogin"), this), FLogin);
    form->addRow(new QLabel(Caption("lbSelectPasswd"), this), FPasswd);
    form->addRow(FSSL);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(FProxyButton, QDialogButtonBox::ActionRole);
    FOk = buttons->addButton(Caption("btnOK"), QDialogButtonBox::AcceptRole);
    FOk->setObjectName("btnOK");
    FOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAddAdapter::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(FHost, &QLineEdit::textChanged, this,
            [this](const QString& text) { FModel.SetHost(text.toStdString()); });
    connect(FHubList, &QComboBox::currentIndexChanged, this, &TfrmAddAdapter::HubChosen);
    connect(FPort, &QSpinBox::valueChanged, this, [this](int value) {
        FModel.SetPort(value);
        ShowEnabling();
    });
    connect(FLogin, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel.SetLogin(text.toStdString());
        ShowEnabling();
    });
    connect(FPasswd, &QLineEdit::textChanged, this, [this](const QString& text) {
        FModel.SetPasswd(text.toStdString());
        ShowEnabling();
    });
    // The whole model is shown again rather than just the enabling, so every field reflects the
    // model after the SSL change.
    connect(FSSL, &QCheckBox::toggled, this, [this](bool on) {
        FModel.SetUseSSL(on);
        ShowFields();
    });
    connect(FProxyButton, &QPushButton::clicked, this, &TfrmAddAdapter::ProxyClicked);
}

// Must be called before the dialog is shown. The host editor gives way to a list of the
// controller's hubs, and nothing is selected until the user picks one.
void TfrmAddAdapter::BeginEdit() {
    FModel.BeginEdit(ControllerHubs(FController));
    setWindowTitle(Text("IDS_ADDHUB_CAPS"));
    FHost->setVisible(false);
    FHubList->setVisible(true);
    {
        // Blocks signals so that filling the list and clearing its selection do not reach
        // HubChosen.
        const QSignalBlocker block(FHubList);
        FHubList->clear();
        for (const std::string& name : FModel.HubItems()) {
            FHubList->addItem(QString::fromStdString(name));
        }
        FHubList->setCurrentIndex(-1);
    }
    // The list and the window grow to the widest hub's name; the layouts forget the sizes
    // they measured before the names were there.
    FHubList->setMinimumWidth(FHubList->sizeHint().width());
    FHubList->parentWidget()->updateGeometry();
    for (QLayout* box : findChildren<QLayout*>()) {
        box->invalidate();
    }
    // expandedTo keeps the window from shrinking below its add-mode size.
    setFixedSize(sizeHint().expandedTo(size()));
    // The hidden host editor is replaced in the tab chain by the hub list.
    setTabOrder(FPoller, FHubList);
    setTabOrder(FHubList, FPort);
    ShowFields();
}

// index is -1 when the selection is cleared; the model's SelectHub decides what that means.
void TfrmAddAdapter::HubChosen(int index) {
    FModel.SelectHub(index);
    ShowFields();
}

// Puts the model's values into the fields (without feeding them back), then the enabling.
void TfrmAddAdapter::ShowFields() {
    // An unchanged text is skipped, so the editor the user is typing in keeps its cursor and undo
    // history.
    const auto setText = [](QLineEdit* field, const std::string& value) {
        const QString text = QString::fromStdString(value);
        if (field->text() != text) {
            const QSignalBlocker block(field);
            field->setText(text);
        }
    };
    setText(FHost, FModel.Host());
    setText(FLogin, FModel.Login());
    setText(FPasswd, FModel.Passwd());
    {
        const QSignalBlocker block(FPort);
        FPort->setValue(FModel.Port());
    }
    {
        const QSignalBlocker block(FSSL);
        FSSL->setChecked(FModel.UseSSL());
    }
    ShowEnabling();
}

void TfrmAddAdapter::ShowEnabling() {
    const bool on = FModel.FieldsEnabled();
    for (QWidget* field : {static_cast<QWidget*>(FPort), static_cast<QWidget*>(FLogin),
                           static_cast<QWidget*>(FPasswd), static_cast<QWidget*>(FSSL)}) {
        field->setEnabled(on);
    }
    FOk->setEnabled(FModel.OkEnabled());
}

// The proxy editor works on a copy, so a cancelled proxy dialog leaves the model untouched.
void TfrmAddAdapter::ProxyClicked() {
    THubConnecOptions proxy;
    proxy.Assign(&FModel.CurProxy());
    if (EditProxy && EditProxy(this, proxy)) {
        FModel.SetProxy(proxy);
        ShowEnabling();
    }
}

// Without a ShowMessage service the text is silently dropped.
void TfrmAddAdapter::Tell(const std::string& text) {
    if (FServices.ShowMessage) {
        FServices.ShowMessage(this, MBK_Error, windowTitle(),
                              QString::fromStdString(text).replace("\r\n", "\n"));
    }
}

void TfrmAddAdapter::FocusOn(EHubDialogField field) {
    switch (field) {
    case hdfHost:
        FHost->setFocus();
        break;
    case hdfPort:
        FPort->setFocus();
        break;
    case hdfLogin:
        FLogin->setFocus();
        break;
    case hdfNone:
        break;
    }
}

// Replaces the plain accept. OK only starts the test, and QDialog::accept runs later from
// TestEnded once the test has passed and the hub was added.
void TfrmAddAdapter::accept() {
    if (FChecker != nullptr) {
        return; // one test at a time
    }
    // Kept so that the result names the host actually tested, even if the fields change while the
    // test runs.
    FTestedHost = FModel.TargetHost();
    if (FTestedHost.empty()) {
        Tell(FTexts.Text(LEK_String, "IDS_HOSTISNULL"));
        FHost->setFocus();
        return;
    }
    // The wait cursor is restored exactly once per test, either in TestEnded or in StopTest,
    // whichever clears FChecker.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FChecker = new THubTryConnect();
    // The callback is set before StartTry, so even an immediate finish is delivered.
    FChecker->OnFinished = [this](THubTryConnect* test) { TestEnded(test); };
    FChecker->Init(FTestedHost, FModel.Port(), FModel.UseSSL(), THubDialogModel::TestTimeOutMs,
                   &FModel.CurProxy());
    FChecker->StartTry(FModel.Login(), FModel.Passwd());
}

// Handles the end of a test. A test that is no longer FChecker, because it was stopped, is only
// disposed of.
void TfrmAddAdapter::TestEnded(THubTryConnect* test) {
    // Told from inside the test: it goes once control is back in the event loop.
    test->OnFinished = nullptr;
    test->deleteLater();
    if (test != FChecker) {
        return;
    }
    FChecker = nullptr;
    QApplication::restoreOverrideCursor();

    THubTestOutcome outcome;
    outcome.Result = test->TryResult();
    outcome.ErrorCode = test->ErrorCode();
    outcome.ErrorText = test->ErrorText();
    outcome.HubType = test->DevHUBType();
    // The proxy flag comes from the model, not the test, and only selects the wording of a
    // translated connection error.
    outcome.ProxyUsed = FModel.CurProxy().FEnabled;
    const THubTestMessage message = HubTestMessage(
        outcome, FTestedHost, FModel.IsEdit(), FTexts, [](std::uint32_t code, bool proxy) {
            return TLangDataModule::GetInstance().TranslateHTTPErrorConnection(
                static_cast<int>(code), proxy);
        });
    switch (message.Kind) {
    case THubTestMessage::None: {
        // Adding can still fail when the hub already exists. The dialog then stays open with the
        // focus on the field that identifies the hub.
        const THubDialogModel::TAddResult added = FModel.AddHub(FController, outcome.HubType);
        if (added.HubExists) {
            Tell(FillPlaceholders(FTexts.Text(LEK_String, "IDS_HUB_EXIST"), {added.Name}));
            FocusOn(FModel.IsEdit() ? hdfPort : hdfHost);
            return;
        }
        QDialog::accept();
        return;
    }
    case THubTestMessage::Error:
        Tell(message.Text);
        FocusOn(message.Focus);
        return;
    case THubTestMessage::Question: {
        const auto& list = TUserTrustedCertificateList::Instance().Cert();
        // For this result the test's error code is an index into the trusted-certificate list. It
        // is checked against the list size before the entry is read.
        const std::size_t entry = outcome.ErrorCode;
        // The entry's own fingerprint, host and port are checked against the other trusted
        // entries; a match means another certificate was trusted here before.
        const bool changed =
            entry < list.size() && HubCertificateChanged(list, list[entry].Certificate,
                                                         list[entry].Host, list[entry].Port);
        const std::string question = HubTrustQuestion(FTexts, test->PeerCertificate(), changed);
        // With no AskYesNo service the answer counts as no, and nothing is trusted.
        const bool yes = FServices.AskYesNo &&
                         FServices.AskYesNo(this, windowTitle(),
                                            QString::fromStdString(question).replace("\r\n", "\n"));
        if (yes) {
            TUserTrustedCertificateList::Instance().Trust(static_cast<int>(outcome.ErrorCode));
            // OK again, once this test has let go (unless the dialog closed meanwhile).
            QTimer::singleShot(0, this, [this] {
                if (isVisible()) {
                    accept();
                }
            });
        }
        return;
    }
    }
}

// FChecker and OnFinished are cleared before StopTry, so a finish reported while stopping is not
// handled. Without a running test nothing happens, and the cursor is not restored twice.
void TfrmAddAdapter::StopTest() {
    if (FChecker == nullptr) {
        return;
    }
    THubTryConnect* test = FChecker;
    FChecker = nullptr;
    test->OnFinished = nullptr;
    test->StopTry();
    test->deleteLater();
    QApplication::restoreOverrideCursor();
}

// Both OK and Cancel end here, so any way of closing stops a running test first.
void TfrmAddAdapter::done(int result) {
    StopTest();
    QDialog::done(result);
}
