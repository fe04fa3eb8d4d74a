#pragma once
// TfrmLineDialog: adds a line to a local data source or edits one. The choices and checks
// live in TLineDialogModel; this class shows them, tells the user what went wrong and
// shows the help icons' hints as balloon tips at the control beside them.

#include "ui/linedialogs/LineDialogModel.h"
#include "ui/linedialogs/SerialPortList.h"
#include "ui/zones/DeviceTreeFormServices.h"

#include <QDialog>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDeviceController;
class TFormState;
class TIniSettings;
class TLangContainer;
class TLangDispatcher;

class TfrmLineDialog : public QDialog {
    Q_OBJECT
public:
    // `edit`: the edit layout, the line chosen from the data source's lines. The add
    // layout restores the last choices while the settings keep them.
    TfrmLineDialog(TDeviceController& controller, TLangDispatcher& languages,
                   TIniSettings& settings, TDeviceTreeFormServices services, bool edit,
                   QWidget* parent = nullptr);
    ~TfrmLineDialog() override;

    TLineDialogModel& Model() { return FModel; }
    QComboBox* LineSelector() const { return FLineSelector; }
    // The serial ports offered beside the number (the machine's own unless set); choosing
    // one sets the number of its line, or a free number for a port that has none yet.
    void SetSerialPorts(std::vector<TSerialPort> ports);
    QComboBox* PortSelector() const { return FPort; }
    QSpinBox* NumberEditor() const { return FNumber; }
    QComboBox* ProtocolSelector() const { return FProtocol; }
    QComboBox* BaudRateSelector() const { return FBaudRate; }
    QCheckBox* ReadEventsBox() const { return FReadEvents; }
    // What the event-reading choice means for this line, under its box.
    QLabel* ReadEventsNote() const { return FReadEventsNote; }
    QPushButton* OkButton() const { return FOk; }
    // The hint the help icon beside that control shows.
    QString HintFor(const QWidget* control) const;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    void ShowModel();
    void LineChosen(int index);
    void PortChosen(int index);
    QString Text(const std::string& key) const;
    QString Caption(const char* key) const;
    QLabel* HelpIcon(QWidget* control);

    TDeviceController& FController;
    TLangContainer& FTexts;
    TIniSettings& FSettings;
    TDeviceTreeFormServices FServices;
    TLineDialogModel FModel;
    bool FShowing = false;
    TFormState* FFormState = nullptr;

    QComboBox* FAdapter = nullptr;
    QComboBox* FLineSelector = nullptr;
    QComboBox* FLineType = nullptr;
    QLabel* FAddressLabel = nullptr;
    QComboBox* FPreset = nullptr;
    QSpinBox* FNumber = nullptr;
    QComboBox* FPort = nullptr;
    std::vector<TSerialPort> FPorts;
    QLineEdit* FAddressText = nullptr;
    QComboBox* FProtocol = nullptr;
    QComboBox* FBaudRate = nullptr;
    QCheckBox* FReadEvents = nullptr;
    QLabel* FReadEventsNote = nullptr;
    QPushButton* FOk = nullptr;
    std::map<const QObject*, QWidget*> FHelpOf; // help icon -> its control
    std::map<QWidget*, QLabel*> FIconOf;
};
