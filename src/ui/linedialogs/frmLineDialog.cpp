/*
 * Builds the add/edit line dialog over TLineDialogModel and keeps its widgets a view of that
 * model. Each control's signal passes its value to the model. Changes that can alter other fields
 * call ShowModel, which refills every selector with its signals blocked and sets visibility and
 * enabled state from the model. Help icons are tied to their controls in FHelpOf and FIconOf, and
 * the event filter turns hovering an icon into a tool tip under its control. Serial ports are
 * listed at construction and numbered from each line's stored DEVICE value, and accept can write a
 * new port's DEVICE before handing over to the model.
 */
#include "ui/linedialogs/frmLineDialog.h"

#include "common/Registry.h"
#include "core/DeviceController.h"
#include "core/TreeDevice.h"
#include "local/LineSettingsStore.h"
#include "support/IniSettings.h"
#include "support/LangContainer.h"
#include "support/LangDataModule.h"
#include "support/LangDispatcher.h"
#include "ui/layout/FormState.h"
#include "ui/linedialogs/LastLineChoicesStore.h"
#include "ui/linedialogs/LineDialogTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Reads the line's DEVICE value in the default registry store; this is the lookup the serial port
// functions take.
std::string DeviceOfLine(int line) {
    return LineSettingsStore::ReadDevicePath(TRegistryStore::Default(), line);
}

// The third lambda falls back to DefaultBaudRateText when the catalogue has no DefaultBaudRate
// string.
TLineDialogTexts CatalogueTexts(const TLangContainer& texts) {
    return {
        [](ELineType type) { return TLangDataModule::GetInstance().LineTypeToLocaleString(type); },
        [](EProtocolType protocol) {
            return TLangDataModule::GetInstance().ProtocolTypeToString(protocol);
        },
        [&texts] {
            const std::string text = texts.Text(LEK_String, "DefaultBaudRate");
            return text.empty() ? std::string(DefaultBaudRateText) : text;
        }};
}

void Fill(QComboBox* box, const std::vector<std::string>& items, int index) {
    // Blocked so that clearing, adding and setting the index never fire currentIndexChanged into
    // the model; index -1 leaves nothing selected.
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& item : items) {
        box->addItem(QString::fromStdString(item));
    }
    box->setCurrentIndex(index);
}

} // namespace

TfrmLineDialog::TfrmLineDialog(TDeviceController& controller, TLangDispatcher& languages,
                               TIniSettings& settings, TDeviceTreeFormServices services, bool edit,
                               QWidget* parent)
    : QDialog(parent), FController(controller), FTexts(LineDialogLang(languages)),
      FSettings(settings), FServices(std::move(services)),
      FModel(AdaptersForMode(ControllerAdapters(controller), efmCOMLine), CatalogueTexts(FTexts)) {
    setObjectName("TfrmLineDialog");
    setWindowTitle(Caption("TfrmLineDialog"));
    // The controls and the FIconOf map must exist before the first ShowModel, which runs inside
    // SetSerialPorts below.
    BuildControls();
    if (edit) {
        setWindowTitle(Text("EditCaption"));
        FModel.BeginEdit();
        std::vector<std::string> names;
        for (const auto& line : FModel.EditableLines()) {
            names.push_back(line.second);
        }
        // Starts with no line chosen; LineChosen runs once the user picks one.
        Fill(FLineSelector, names, -1);
    } else if (FSettings.SaveLastLineParam()) {
        FModel.Restore(ReadLastLineChoices(FSettings.Ini()));
    }
    // This also makes the first ShowModel call, and the fixed size is then taken from the layout
    // it produced.
    SetSerialPorts(ListSerialPorts("/dev", "/sys/class/tty"));
    setFixedSize(sizeHint());
    // Both uses (add and edit) share one stored layout, by the dialog's name.
    FFormState = new TFormState(*this, "TfrmLineDialog", WP_MainFormCenter, settings);
    FFormState->SaveState("", true);
    FFormState->LoadState();
}

TfrmLineDialog::~TfrmLineDialog() {
    FFormState->SaveState();
}

void TfrmLineDialog::changeEvent(QEvent* event) {
    // Hides a balloon opened from a help icon when the dialog loses activation, so the balloon
    // does not stay over other windows.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        QToolTip::hideText();
    }
    QDialog::changeEvent(event);
}

QString TfrmLineDialog::Text(const std::string& key) const {
    // The catalogue keeps the line breaks of its texts as CR LF.
    return QString::fromStdString(FTexts.Text(LEK_String, key)).replace("\r\n", "\n");
}

QString TfrmLineDialog::Caption(const char* key) const {
    return QString::fromStdString(FTexts.Caption(key));
}

QLabel* TfrmLineDialog::HelpIcon(QWidget* control) {
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    icon->installEventFilter(this);
    // Both directions are kept: FHelpOf lets eventFilter find a hovered icon's control, and
    // FIconOf lets ShowModel hide or restyle a control's icon.
    FHelpOf[icon] = control;
    FIconOf[control] = icon;
    return icon;
}

void TfrmLineDialog::BuildControls() {
    auto* form = new QFormLayout;
    // Each row stretches its control and, when help is set, adds an icon registered for that
    // control; the caption label is returned so it can be changed later.
    const auto row = [this, form](const char* label, QWidget* control, bool help) {
        auto* line = new QHBoxLayout;
        line->addWidget(control, 1);
        if (help) {
            line->addWidget(HelpIcon(control));
        }
        auto* caption = new QLabel(Caption(label), this);
        form->addRow(caption, line);
        return caption;
    };
    FAdapter = new QComboBox(this);
    FAdapter->setObjectName("AdapterSelector");
    row("lbDevice", FAdapter, false);
    FLineSelector = new QComboBox(this);
    FLineSelector->setObjectName("LineSelector");
    FLineType = new QComboBox(this);
    FLineType->setObjectName("LineTypeSelector");
    FPreset = new QComboBox(this);
    FPreset->setObjectName("LineAddressSelector");
    FNumber = new QSpinBox(this);
    FNumber->setObjectName("LineAddressNumberEditor");
    // The same 1 to 255 range applies to numbers set from a chosen port.
    FNumber->setRange(1, 255);
    FPort = new QComboBox(this);
    FPort->setObjectName("LinePortSelector");
    FAddressText = new QLineEdit(this);
    FAddressText->setObjectName("LineAddressTextEditor");
    // One row holds the line selector, preset list, number, port selector and address text, and
    // ShowModel shows only those the mode and line type need. The help icon is registered for this
    // container, which is why it is looked up as FLineSelector->parentWidget().
    auto* address = new QWidget(this);
    auto* addressLine = new QHBoxLayout(address);
    addressLine->setContentsMargins(0, 0, 0, 0);
    for (QWidget* control : {static_cast<QWidget*>(FLineSelector), static_cast<QWidget*>(FPreset),
                             static_cast<QWidget*>(FNumber), static_cast<QWidget*>(FPort),
                             static_cast<QWidget*>(FAddressText)}) {
        addressLine->addWidget(control);
    }
    row("lbLineType", FLineType, true);
    FAddressLabel = row("lbLineAddress", address, true);
    FProtocol = new QComboBox(this);
    FProtocol->setObjectName("ProtocolSelector");
    row("lbLineProtocol", FProtocol, true);
    FBaudRate = new QComboBox(this);
    FBaudRate->setObjectName("cbBaudRate");
    row("lbLineBaudrate", FBaudRate, true);
    FReadEvents = new QCheckBox(Caption("cbReadEvents"), this);
    FReadEvents->setObjectName("cbReadEvents");
    auto* events = new QHBoxLayout;
    events->addWidget(FReadEvents, 1);
    events->addWidget(HelpIcon(FReadEvents));
    form->addRow(events);
    FReadEventsNote = new QLabel(this);
    FReadEventsNote->setObjectName("lbReadEventsNote");
    FReadEventsNote->setWordWrap(true);
    form->addRow(FReadEventsNote);

    auto* buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(Caption("btnOk"), QDialogButtonBox::AcceptRole);
    FOk->setObjectName("btnOk");
    FOk->setDefault(true);
    buttons->addButton(Caption("btnCancel"), QDialogButtonBox::RejectRole)
        ->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLineDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmLineDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(FAdapter, &QComboBox::currentIndexChanged, this, [this](int index) {
        FModel.SelectAdapter(index);
        ShowModel();
    });
    connect(FLineType, &QComboBox::currentIndexChanged, this, [this](int index) {
        FModel.SelectLineType(index);
        ShowModel();
    });
    connect(FLineSelector, &QComboBox::currentIndexChanged, this, &TfrmLineDialog::LineChosen);
    // The port uses activated, so only a user pick sets the number; Fill setting the index does
    // not.
    connect(FPort, &QComboBox::activated, this, &TfrmLineDialog::PortChosen);
    // Preset, number, address text and baud rate go to the model without a redraw; adapter, line
    // type, protocol and event reading call ShowModel because they can change other fields.
    connect(FPreset, &QComboBox::currentIndexChanged, this,
            [this](int index) { FModel.SelectPreset(index); });
    connect(FNumber, &QSpinBox::valueChanged, this, [this](int value) { FModel.SetNumber(value); });
    connect(FAddressText, &QLineEdit::textChanged, this,
            [this](const QString& text) { FModel.SetAddressText(text.toStdString()); });
    connect(FProtocol, &QComboBox::currentIndexChanged, this, [this](int index) {
        FModel.SelectProtocol(index);
        ShowModel();
    });
    connect(FBaudRate, &QComboBox::currentIndexChanged, this,
            [this](int index) { FModel.SelectBaudRate(index); });
    connect(FReadEvents, &QCheckBox::toggled, this, [this](bool on) {
        FModel.SetReadEvents(on);
        ShowModel();
    });
}

void TfrmLineDialog::ShowModel() {
    // A nested call, raised by a signal during the redraw, returns at once instead of redrawing a
    // half-updated form.
    if (FShowing) {
        return;
    }
    FShowing = true;
    const bool edit = FModel.IsEdit();
    // Read before any refill; this value also gates the protocol, baud rate and event fields
    // further down.
    const bool chosen = FModel.OkEnabled();
    Fill(FAdapter, FModel.AdapterItems(), FModel.AdapterIndex());
    FAdapter->setEnabled(FModel.AdapterSelectorEnabled());
    Fill(FLineType, FModel.LineTypeItems(), FModel.LineTypeIndex());
    FLineType->setEnabled(FModel.LineTypeSelectorEnabled());
    // The line type's help icon is hidden whenever its selector is disabled.
    FIconOf[FLineType]->setVisible(FModel.LineTypeSelectorEnabled());

    const ELineType type = FModel.CurrentLineType();
    std::vector<std::string> presets;
    for (const auto& preset : FModel.PresetLines()) {
        presets.push_back(preset.Name);
    }
    Fill(FPreset, presets, FModel.PresetIndex());
    // A single preset leaves nothing to choose.
    FPreset->setEnabled(presets.size() > 1);
    {
        const QSignalBlocker block(FNumber);
        FNumber->setValue(FModel.Number());
    }
    FAddressText->setPlaceholderText(type == LT_Ethernet ? "a.b.c.d:port or host:port"
                                                         : Text("textHint_changeLineParams"));
    FLineSelector->setVisible(edit);
    FPreset->setVisible(!edit && type == LT_Preset);
    FNumber->setVisible(!edit && type == LT_RS);
    // The port selector appears only in add mode for RS lines, and only when ports were found.
    FPort->setVisible(!edit && type == LT_RS && !FPorts.empty());
    FAddressText->setVisible(!edit && type != LT_Preset && type != LT_RS);
    FIconOf[FLineSelector->parentWidget()]->setVisible(!edit);
    FAddressLabel->setText(edit ? Text("EditedLine") : Caption("lbLineAddress"));
    QFont bold = FAddressLabel->font();
    bold.setBold(edit);
    FAddressLabel->setFont(bold);

    Fill(FProtocol, FModel.ProtocolItems(), FModel.ProtocolIndex());
    Fill(FBaudRate, FModel.BaudRateItems(), FModel.BaudRateIndex());
    FBaudRate->setEnabled(FModel.BaudRateEnabled());
    {
        const QSignalBlocker block(FReadEvents);
        FReadEvents->setChecked(FModel.ReadEvents());
    }
    FReadEvents->setEnabled(FModel.ReadEventsEnabled());
    // The consequence of the choice, in plain view: without events the line's alarms do not
    // show here; with them, on a line a workstation also serves, they do not reach it.
    const QString note = !FModel.ReadEvents()         ? Text("note_ReadEventsOff")
                         : FModel.ReadEventsWarning() ? Text("note_ReadEventsOn")
                                                      : QString();
    FReadEventsNote->setText(note);
    FReadEventsNote->setVisible(!note.isEmpty());
    FIconOf[FReadEvents]->setPixmap(style()
                                        ->standardIcon(FModel.ReadEventsWarning()
                                                           ? QStyle::SP_MessageBoxWarning
                                                           : QStyle::SP_MessageBoxInformation)
                                        .pixmap(16, 16));
    // Edit layout: nothing can be changed before a line is chosen.
    for (QWidget* field : {static_cast<QWidget*>(FProtocol), static_cast<QWidget*>(FBaudRate),
                           static_cast<QWidget*>(FReadEvents)}) {
        // This only narrows what the model allowed: a field enabled above stays enabled only while
        // a line is chosen.
        field->setEnabled(field->isEnabled() && chosen);
    }
    if (edit) {
        FLineType->setEnabled(false);
    }
    FOk->setEnabled(chosen);
    FShowing = false;
}

void TfrmLineDialog::LineChosen(int index) {
    const auto lines = FModel.EditableLines();
    // The index can be -1 when the selector is cleared or has no current item.
    if (index < 0 || index >= static_cast<int>(lines.size())) {
        return;
    }
    // Rows follow EditableLines order; the pair's first member goes to the model, and the second
    // is the shown name.
    FModel.SelectLineToEdit(lines[static_cast<std::size_t>(index)].first);
    ShowModel();
}

void TfrmLineDialog::SetSerialPorts(std::vector<TSerialPort> ports) {
    // Numbers come from the stored DEVICE values before the list is shown, and the selector starts
    // with no port chosen.
    AssignComNumbers(ports, DeviceOfLine);
    FPorts = std::move(ports);
    std::vector<std::string> items;
    for (const auto& port : FPorts) {
        items.push_back(SerialPortText(port));
    }
    Fill(FPort, items, -1);
    ShowModel();
}

void TfrmLineDialog::PortChosen(int index) {
    if (index < 0 || index >= static_cast<int>(FPorts.size())) {
        return;
    }
    const TSerialPort& port = FPorts[static_cast<std::size_t>(index)];
    int number = port.ComNumber;
    // A port with no line yet takes the lowest free number that the active adapter accepts as an
    // RS value. With no adapter, every line is refused, FreeComNumber returns 0, and the number
    // stays as it was.
    if (number == 0) {
        ITreeDevice* adapter = FModel.ActiveAdapter();
        number = FreeComNumber(FPorts, DeviceOfLine, [adapter](int line) {
            return adapter != nullptr && adapter->IntValueIsValid(line, LT_RS);
        });
    }
    if (number > 0) {
        FModel.SetNumber(number);
        ShowModel();
    }
}

QString TfrmLineDialog::HintFor(const QWidget* control) const {
    if (control == FLineType) {
        return Text("hint_LineType");
    }
    if (control == FLineSelector->parentWidget()) {
        const std::string key = FModel.AddressHintKey();
        return key.empty() ? QString() : Text(key);
    }
    if (control == FProtocol) {
        return Text("hint_protocolNames");
    }
    if (control == FBaudRate) {
        return Text("hint_lineBaudRate");
    }
    if (control == FReadEvents) {
        return Text(FModel.ReadEventsHintKey());
    }
    return {};
}

bool TfrmLineDialog::eventFilter(QObject* watched, QEvent* event) {
    const auto found = FHelpOf.find(watched);
    if (found != FHelpOf.end()) {
        if (event->type() == QEvent::Enter) {
            QWidget* control = found->second;
            // The tip appears at the control's bottom-left corner and is tied to the control.
            QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())), HintFor(control),
                               control);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress) {
            QToolTip::hideText();
        }
    }
    // The event is not consumed, so the icon still receives it.
    return QDialog::eventFilter(watched, event);
}

void TfrmLineDialog::accept() {
    // A port chosen that had no line yet: its line number names it from now on, by its
    // stable name, so that it keeps the line in another socket.
    const int chosen = FPort->isVisible() ? FPort->currentIndex() : -1;
    const TSerialPort* newPort = nullptr;
    if (chosen >= 0 && FPorts[static_cast<std::size_t>(chosen)].ComNumber == 0 &&
        DeviceOfLine(FModel.Number()).empty()) {
        newPort = &FPorts[static_cast<std::size_t>(chosen)];
        TRegistryStore::Default().WriteString(PortRegistryKey(FModel.Number()), "DEVICE",
                                              newPort->PreferredPath());
    }
    // Taken before Accept, so the follow-up below uses the number the DEVICE value was written
    // under.
    const int number = FModel.Number();
    // An edit replaces the line: the main window lets go of its elements first.
    if (FModel.IsEdit() && FServices.ResetMainWindow) {
        FServices.ResetMainWindow();
    }
    const TLineDialogMessage message = FModel.Accept();
    if (newPort != nullptr) {
        // On success the port now holds that line; on failure the DEVICE written above is removed,
        // so a rejected line leaves no mapping behind.
        if (message.empty()) {
            FPorts[static_cast<std::size_t>(chosen)].ComNumber = number;
        } else {
            TRegistryStore::Default().DeleteValue(PortRegistryKey(number), "DEVICE");
        }
    }
    if (!message.empty()) {
        // Redrawn from the model's state after the failed Accept, and the dialog stays open.
        ShowModel();
        if (FServices.ShowMessage) {
            FServices.ShowMessage(this, MBK_Error, windowTitle(), Text(message));
        }
        return;
    }
    // The last choices are stored only while the settings keep them and saving is not suppressed.
    if (FSettings.SaveLastLineParam() && !FSettings.DontSave()) {
        WriteLastLineChoices(FSettings.Ini(), FModel.Remembered());
    }
    QDialog::accept();
}
