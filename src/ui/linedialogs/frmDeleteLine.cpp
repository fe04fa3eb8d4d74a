/*
 * Builds the delete dialog around TDeleteLineModel: an adapter selector and a checkable list of
 * that adapter's lines, or in hub mode the list alone. Each user change goes to the model first,
 * and the widgets are then redrawn from it, with OK enabled only while the model allows. Accepting
 * asks for confirmation through the form services, lets the main window drop its elements, and has
 * the model delete the checked entries under a wait cursor.
 */
#include "ui/linedialogs/frmDeleteLine.h"

#include "common/Registry.h"
#include "line/ComVelta.h"
#include "local/LineSettingsStore.h"
#include "local/LocalRSSessionLine.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "ui/linedialogs/LineDialogTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The device of a serial line's port, as the line opens it.
std::string SerialPortDevice(const ITreeInterface& node) {
    const auto* line = dynamic_cast<const TLocalRSSessionLine*>(&node);
    // Nodes that are not local RS lines, and lines whose stored work type is not ObmenComPort,
    // give an empty string.
    if (line == nullptr) {
        return {};
    }
    const TRegistryStore& store = TRegistryStore::Default();
    const int port = static_cast<int>(line->PortNumber());
    if (LineSettingsStore::ReadWorkType(store, port) != ObmenComPort) {
        return {};
    }
    const std::string path = LineSettingsStore::ReadDevicePath(store, port);
    // With no stored DEVICE, the line opens its port's default device path.
    return path.empty() ? TComVelta::DefaultDevicePath(port) : path;
}

} // namespace

TfrmDeleteLine::TfrmDeleteLine(TDeviceController& controller, TLangDispatcher& languages,
                               TDeviceTreeFormServices services, TEditorFormMode mode,
                               QWidget* parent)
    : QDialog(parent), FController(controller), FTexts(DeleteLineLang(languages)),
      FServices(std::move(services)),
      FModel(ControllerAdapters(controller), mode, SerialPortDevice) {
    setObjectName("TfrmDeleteLine");
    // Hub mode takes its title and list label from the string table; line mode takes them from
    // control captions.
    const bool hubs = mode == efmHub;
    setWindowTitle(hubs ? Text("IDS_HUBDEL_CAPS")
                        : QString::fromStdString(FTexts.Caption("TfrmDeleteLine")));
    auto* layout = new QVBoxLayout(this);
    auto* device = new QLabel(
        hubs ? Text("IDS_HUB_LIST") : QString::fromStdString(FTexts.Caption("lbDevice")), this);
    layout->addWidget(device);
    FAdapter = new QComboBox(this);
    FAdapter->setObjectName("AdapterSelector");
    layout->addWidget(FAdapter);
    auto* lines = new QLabel(QString::fromStdString(FTexts.Caption("lbLineType")), this);
    layout->addWidget(lines);
    FList = new QListWidget(this);
    FList->setObjectName("LineSelector");
    layout->addWidget(FList, 1);
    // Hubs: the list takes the place of the selector and the line label.
    FAdapter->setVisible(!hubs);
    lines->setVisible(!hubs);
    auto* buttons = new QDialogButtonBox(this);
    FOk = buttons->addButton(QString::fromStdString(FTexts.Caption("btnOk")),
                             QDialogButtonBox::AcceptRole);
    FOk->setDefault(true);
    buttons->addButton(QString::fromStdString(FTexts.Caption("btnCancel")),
                       QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmDeleteLine::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmDeleteLine::reject);

    // The selector is filled before its signal is connected below, so adding items never reaches
    // SelectAdapter.
    for (const auto& name : FModel.AdapterItems()) {
        FAdapter->addItem(QString::fromStdString(name));
    }
    FAdapter->setCurrentIndex(FModel.AdapterIndex());
    FAdapter->setEnabled(FModel.AdapterSelectorEnabled());
    connect(FAdapter, &QComboBox::currentIndexChanged, this, [this](int index) {
        FModel.SelectAdapter(index);
        ShowItems();
    });
    connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // The row index matches the model's item index, because ShowItems adds the items in
        // Items() order.
        FModel.SetChecked(static_cast<std::size_t>(FList->row(item)),
                          item->checkState() == Qt::Checked);
        FOk->setEnabled(FModel.OkEnabled());
    });
    ShowItems();
    resize(320, 300);
}

QString TfrmDeleteLine::Text(const char* key) const {
    return QString::fromStdString(FTexts.Text(LEK_String, key));
}

void TfrmDeleteLine::ShowItems() {
    // Blocked so that setCheckState during the refill does not call SetChecked through
    // itemChanged.
    const QSignalBlocker block(FList);
    FList->clear();
    for (const auto& entry : FModel.Items()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.Name), FList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
    }
    FOk->setEnabled(FModel.OkEnabled());
}

void TfrmDeleteLine::accept() {
    // Without an AskYesNo service, the answer counts as no and the dialog stays open.
    const bool yes = FServices.AskYesNo &&
                     FServices.AskYesNo(this, windowTitle(), Text(FModel.QuestionKey().c_str()));
    if (!yes) {
        return;
    }
    // The main window lets go of the elements before the deletion releases them: events
    // still run in this dialog's loop before the zone window hears of the deletion.
    if (FServices.ResetMainWindow) {
        FServices.ResetMainWindow();
    }
    // The dialog closes only after Apply returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FModel.Apply(FController);
    QApplication::restoreOverrideCursor();
    QDialog::accept();
}
