#pragma once
// TfrmAddAdapter: adds a network hub, or changes the connection settings of one added
// before. OK runs the connect test first (the dialog stays responsive, the pointer shows
// it is busy) and tells the user what went wrong; an untrusted certificate is shown and
// the user asked whether to trust it. The rules live in THubDialogModel.

#include "ui/hubdialogs/HubDialogModel.h"
#include "ui/hubdialogs/HubTestMessage.h"
#include "ui/zones/DeviceTreeFormServices.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDeviceController;
class TFormState;
class THubTryConnect;
class TIniSettings;
class TLangContainer;
class TLangDispatcher;

class TfrmAddAdapter : public QDialog {
    Q_OBJECT
public:
    // Add mode; BeginEdit switches to edit mode before the dialog is shown.
    TfrmAddAdapter(TDeviceController& controller, TLangDispatcher& languages,
                   TIniSettings& settings, TDeviceTreeFormServices services,
                   QWidget* parent = nullptr);
    ~TfrmAddAdapter() override;

    void BeginEdit();

    // The proxy dialog; true when it closed with OK (the options then hold the edited
    // ones). By default TfrmProxy, modal.
    std::function<bool(QWidget* parent, THubConnecOptions& options)> EditProxy;

    const THubDialogModel& Model() const { return FModel; }
    bool Testing() const { return FChecker != nullptr; }
    QComboBox* PollerSelector() const { return FPoller; }
    QLineEdit* HostEditor() const { return FHost; }
    QComboBox* HubSelector() const { return FHubList; }
    QSpinBox* PortEditor() const { return FPort; }
    QLineEdit* LoginEditor() const { return FLogin; }
    QLineEdit* PasswdEditor() const { return FPasswd; }
    QCheckBox* SslBox() const { return FSSL; }
    QPushButton* ProxyButton() const { return FProxyButton; }
    QPushButton* OkButton() const { return FOk; }

    // Starts the connect test (OK).
    void accept() override;
    // Closing while a test runs stops it; its end is not reported any more.
    void done(int result) override;

private:
    void BuildControls();
    void ShowFields();
    void ShowEnabling();
    void HubChosen(int index);
    void ProxyClicked();
    void TestEnded(THubTryConnect* test);
    void StopTest();
    void Tell(const std::string& text);
    void FocusOn(EHubDialogField field);
    QString Text(const char* key) const;
    QString Caption(const char* key) const;

    TDeviceController& FController;
    TLangDispatcher& FLanguages;
    TLangContainer& FTexts;
    TDeviceTreeFormServices FServices;
    THubDialogModel FModel;
    THubTryConnect* FChecker = nullptr;
    std::string FTestedHost;
    TFormState* FFormState = nullptr;

    QComboBox* FPoller = nullptr;
    QLineEdit* FHost = nullptr;
    QComboBox* FHubList = nullptr;
    QSpinBox* FPort = nullptr;
    QLineEdit* FLogin = nullptr;
    QLineEdit* FPasswd = nullptr;
    QCheckBox* FSSL = nullptr;
    QPushButton* FProxyButton = nullptr;
    QPushButton* FOk = nullptr;
};
