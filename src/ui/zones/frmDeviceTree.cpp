/*
 * The zone selection dialog. It builds named actions, menus, two split buttons and a QTreeView
 * over a TZoneTreeModel that wraps FTree. It fills the tree from the controller, then subscribes
 * to the controller's notifications. Those notifications (device found or lost, line added or
 * removed, source removed, fast search step, element read, source error) are forwarded to the tree
 * as paths, or answered with dialogs. Clicks on a status icon run that node's action, and Shift or
 * Ctrl alone check or uncheck the selected rows. OK stores the checked elements in the
 * controller's selected list. The listeners are removed once, in done() or the destructor.
 */
#include "ui/zones/frmDeviceTree.h"

#include "core/BaseLine.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "core/ItemNotFound.h"
#include "core/TreeDevice.h"
#include "hub/HubCertificates.h"
#include "hub/HubConfigTypes.h"
#include "hub/HubDataSource.h"
#include "support/LangContainer.h"
#include "support/LangDataModule.h"
#include "support/LangDispatcher.h"
#include "ui/hubdialogs/HubDialogTexts.h"
#include "ui/hubdialogs/HubTrustQuestion.h"
#include "ui/layout/FormState.h"
#include "ui/zones/AdapterErrorText.h"
#include "ui/zones/DeviceTreeFormTexts.h"
#include "ui/zones/FileFilter.h"
#include "ui/zones/ZoneNodeLook.h"
#include "ui/zones/ZoneTreeModel.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this file-scope wrapper makes the
// ":/icons/..." resources available.
static void InitZoneIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace {

// Pixel widths. The dialog's starting width is 270 + 150 + 180 = 600.
constexpr int MainColumnWidth = 270;
constexpr int StatusColumnWidth = 150;
// The status icons' width: the part of column 1 that takes clicks.
constexpr int StatusIconWidth = 32;

// The own picture of an icon name of the tree.
QString OwnIconFile(const std::string& name) {
    // Unknown names fall back to "search", and every DEVICE_ICON_ name shares one picture. Icon()
    // turns the result into ":/icons/<name>.svg".
    if (name == "ICON_SYSTEM") {
        return "zone-system";
    }
    if (name == "ICON_HUB") {
        return "zone-hub";
    }
    if (name == "ICON_ETHERNET") {
        return "zone-ethernet";
    }
    if (name == "ICON_COM") {
        return "zone-com";
    }
    if (name.rfind("DEVICE_ICON_", 0) == 0) {
        return "zone-device";
    }
    if (name == "ICON_ZONARI") {
        return "zone-loop";
    }
    if (name == "ICON_RELAY") {
        return "zone-relay";
    }
    if (name == "ICON_READER") {
        return "zone-reader";
    }
    if (name == "ICON_LINK") {
        return "zone-link";
    }
    if (name == "STATUS_RECONNECT") {
        return "zone-reconnect";
    }
    return "search";
}

// A search animation frame: the search picture turned by an eighth per frame.
QIcon AnimationFrame(int frame) {
    // Rotates about the centre (8, 8) of a 16×16 pixmap. Frame 2 turns 90°, and frame 8 is back
    // where frame 0 was.
    const QIcon search(":/icons/search.svg");
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(8, 8);
    painter.rotate(45.0 * frame);
    painter.translate(-8, -8);
    search.paint(&painter, QRect(0, 0, 16, 16));
    painter.end();
    return QIcon(picture);
}

} // namespace

TDeviceTreeForm::TDeviceTreeForm(TDeviceController& controller, TLangDispatcher& languages,
                                 TIniSettings& settings, TDeviceTreeFormServices services,
                                 QWidget* parent)
    : QDialog(parent), FController(controller), FTexts(DeviceTreeFormLang(languages)),
      FHubTexts(HubDialogLang(languages)), FServices(std::move(services)) {
    // Order matters. BuildControls looks actions up by name, so BuildActions comes first.
    // Retranslate needs the menus and buttons. The listeners are registered only after the tree is
    // built.
    InitZoneIconResources();
    setObjectName("DeviceTreeForm");
    setMinimumSize(440, 330);
    resize(MainColumnWidth + StatusColumnWidth + 180, 520);
    BuildActions();
    BuildControls();
    Retranslate();
    // Centred over the main window unless the user's last layout places it.
    FFormState = new TFormState(*this, "TDeviceTreeForm", WP_MainFormCenter, settings);
    FFormState->SaveState("", true);
    FFormState->LoadState();
    BuildTree();
    RegisterListeners();
}

TDeviceTreeForm::~TDeviceTreeForm() {
    RemoveListeners();
}

QString TDeviceTreeForm::Caption(const char* key) const {
    return QString::fromStdString(FTexts.Caption(key));
}

QString TDeviceTreeForm::Text(const char* key) const {
    return QString::fromStdString(FTexts.Text(LEK_String, key));
}

// A linear search by object name that gives nullptr when nothing matches. The names used in
// BuildControls and BoxTitle must match those made in BuildActions.
QAction* TDeviceTreeForm::Action(const QString& name) const {
    for (QAction* action : FActions) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

void TDeviceTreeForm::BuildActions() {
    // The action's first text is its object name; Retranslate replaces it with the caption of that
    // name.
    auto make = [this](const char* name, std::function<void()> run) {
        auto* action = new QAction(name, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        FActions.push_back(action);
        return action;
    };
    // The dialogs' actions stay disabled while the program gives no dialog for them.
    auto dialog = [&](const char* name, const std::function<bool(QWidget*)>& open, bool rebuild,
                      bool reset) {
        // Only when the dialog reports success: the main window is reset first, then the tree is
        // rebuilt.
        QAction* action = make(name, [this, open, rebuild, reset] {
            if (open(this)) {
                if (reset) {
                    ResetMainWindow();
                }
                if (rebuild) {
                    BuildTree();
                }
            }
        });
        // An empty std::function is false, so actions without a service stay disabled.
        action->setEnabled(static_cast<bool>(open));
    };
    // New lines arrive through the line-added notification; a new hub rebuilds the tree, and
    // so does an edited one (it is a new data source in place of the old).
    dialog("acCOM_Add", FServices.AddLine, false, false);
    dialog("acCOM_Edit", FServices.EditLine, false, true);
    dialog("acCOM_Del", FServices.DeleteLine, false, true);
    dialog("acHUB_Add", FServices.AddHub, true, false);
    dialog("acHUB_Edit", FServices.EditHub, true, true);
    dialog("acHUB_Del", FServices.DeleteHub, false, true);
    make("NSaveConfig", [this] { SaveConfig(); });
    make("NLoadConfig", [this] { LoadConfig(); });
    make("NExpanded", [this] { FTree.SetAllExpanded(true); });
    make("NCollapse", [this] { FTree.SetAllExpanded(false); });
}

void TDeviceTreeForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    FMenuBar = new QMenuBar(this);
    layout->setMenuBar(FMenuBar);
    FFileMenu = FMenuBar->addMenu(QString());
    FFileMenu->setObjectName("N1");
    FFileMenu->addAction(Action("NSaveConfig"));
    FFileMenu->addAction(Action("NLoadConfig"));
    FLinesMenu = FMenuBar->addMenu(QString());
    FLinesMenu->setObjectName("N4");
    FComMenu = FLinesMenu->addMenu(QString());
    FComMenu->setObjectName("mmComLine");
    FHubMenu = FLinesMenu->addMenu(QString());
    FHubMenu->setObjectName("mmHUBKT80");
    for (const char* name : {"acCOM_Add", "acCOM_Edit", "acCOM_Del"}) {
        FComMenu->addAction(Action(name));
    }
    for (const char* name : {"acHUB_Add", "acHUB_Edit", "acHUB_Del"}) {
        FHubMenu->addAction(Action(name));
    }

    // The split buttons: the face adds, the drop-down offers add, edit and delete.
    auto* top = new QHBoxLayout;
    // Each drop-down entry triggers the action prefix + suffix, for example "acHUB" + "_Edit". The
    // enabled state is copied once here, and clicking the face triggers prefix + "_Add".
    auto split = [this, top](const char* name, const char* prefix, QMenu*& drop) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        drop = new QMenu(button);
        const std::pair<const char*, const char*> entries[] = {
            {"mmAddAdp", "_Add"}, {"mmLineEdit", "_Edit"}, {"mmLineDel", "_Del"}};
        for (const auto& [item, action] : entries) {
            QAction* target = Action(QString(prefix) + action);
            QAction* entry = drop->addAction(QString());
            entry->setObjectName(item);
            entry->setEnabled(target->isEnabled());
            connect(entry, &QAction::triggered, target, &QAction::trigger);
        }
        button->setMenu(drop);
        QAction* face = Action(QString(prefix) + "_Add");
        button->setEnabled(face->isEnabled());
        connect(button, &QToolButton::clicked, face, &QAction::trigger);
        top->addWidget(button);
        return button;
    };
    FDeviceAdd = split("btnDeviceAdd", "acHUB", FHubDrop);
    FLines = split("btnLines", "acCOM", FComDrop);
    top->addStretch();
    layout->addLayout(top);

    FView = new QTreeView(this);
    FView->setObjectName("DeviceMapView");
    // The model asks this form for icon pictures and column 1 texts.
    FModel = new TZoneTreeModel(
        FTree, [this](const std::string& name) { return Icon(name); },
        [this](const TZoneNode& node) { return StatusText(node); }, this);
    FView->setModel(FModel);
    FView->setHeaderHidden(true);
    FView->setUniformRowHeights(true);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setMouseTracking(true);
    FView->header()->setStretchLastSection(false);
    FView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    FView->header()->resizeSection(1, StatusColumnWidth);
    FView->setColumnWidth(0, MainColumnWidth);
    FView->setIconSize(QSize(16, 16));
    FView->installEventFilter(this);
    FView->viewport()->installEventFilter(this);
    // The user's expand and collapse are written back to the node, so later resets and inserts can
    // restore them.
    connect(FView, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { FTree.SetExpanded(*FModel->Node(index), true); });
    connect(FView, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { FTree.SetExpanded(*FModel->Node(index), false); });
    // Expansion requested by the tree is applied to the view.
    connect(FModel, &TZoneTreeModel::ExpandRequested, FView, &QTreeView::setExpanded);
    // A model reset drops QTreeView's expansion state, so every node's Expanded flag is applied
    // again.
    connect(FModel, &QAbstractItemModel::modelReset, this,
            [this] { ApplyExpansion(FTree.Root()); });
    connect(FModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first) {
                if (parent.isValid()) {
                    FView->setExpanded(parent, FModel->Node(parent)->Expanded);
                }
                ApplyExpansion(*FModel->Node(FModel->index(first, 0, parent)));
            });
    FPopup = new QMenu(FView);
    FPopup->addAction(Action("NExpanded"));
    FPopup->addAction(Action("NCollapse"));
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FPopup->popup(FView->viewport()->mapToGlobal(pos)); });
    layout->addWidget(FView);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    FOk = new QPushButton(this);
    FOk->setObjectName("btnAddSelected");
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, [this] { AddSelected(); });
    FCancel = new QPushButton(this);
    FCancel->setObjectName("btnCancel");
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject); // Esc as well
    bottom->addWidget(FOk);
    bottom->addWidget(FCancel);
    layout->addLayout(bottom);
}

void TDeviceTreeForm::Retranslate() {
    setWindowTitle(Caption("TDeviceTreeForm"));
    for (QAction* action : FActions) {
        action->setText(QString::fromStdString(FTexts.Caption(action->objectName().toStdString())));
    }
    for (QMenu* menu : {FFileMenu, FLinesMenu, FComMenu, FHubMenu}) {
        menu->setTitle(QString::fromStdString(FTexts.Caption(menu->objectName().toStdString())));
    }
    for (QMenu* drop : {FComDrop, FHubDrop}) {
        for (QAction* entry : drop->actions()) {
            entry->setText(
                QString::fromStdString(FTexts.Caption(entry->objectName().toStdString())));
        }
    }
    FDeviceAdd->setText(Caption("btnDeviceAdd"));
    FLines->setText(Caption("btnLines"));
    FOk->setText(Caption("btnAddSelected"));
    FCancel->setText(Caption("btnCancel"));
}

// Icons are cached by name. "STATUS_FRAME_" is 13 characters, so "STATUS_FRAME_5" yields frame 5,
// turned 225°.
QIcon TDeviceTreeForm::Icon(const std::string& name) {
    auto found = FIcons.find(name);
    if (found != FIcons.end()) {
        return found->second;
    }
    QIcon icon;
    if (name.rfind("STATUS_FRAME_", 0) == 0) {
        icon = AnimationFrame(std::stoi(name.substr(13)));
    } else {
        icon = QIcon(QString(":/icons/%1.svg").arg(OwnIconFile(name)));
    }
    FIcons.emplace(name, icon);
    return icon;
}

// The texts are printf-style formats from the language data. The address count gets the status
// argument and FastSearchLastAddress.
QString TDeviceTreeForm::StatusText(const TZoneNode& node) const {
    const TZoneStatus status = ZoneStatus(StatusInputOf(node));
    switch (status.Text) {
    case ZST_AddressCount:
        return QString::asprintf(Text("IDS_SHL_ADDR_COUNT").toUtf8().constData(), status.TextArg,
                                 FastSearchLastAddress);
    case ZST_LoopType:
        return QString::asprintf(Text("IDS_SHL_TYPE").toUtf8().constData(), status.TextArg);
    case ZST_LoopState:
        return Text("IDS_LOOP_STATE");
    case ZST_None:
        break;
    }
    return {};
}

// Recursive. The root has no index and is skipped, and so is a node without an object.
void TDeviceTreeForm::ApplyExpansion(const TZoneNode& node) {
    if (&node != &FTree.Root() && node.Object != nullptr) {
        FView->setExpanded(FModel->IndexOf(node), node.Expanded);
    }
    for (const auto& child : node.Children) {
        ApplyExpansion(*child);
    }
}

void TDeviceTreeForm::BuildTree() {
    FTree.Build(FController);
}

// Replaces the controller's whole selected list, then closes the dialog as accepted.
void TDeviceTreeForm::AddSelected() {
    FController.SelectedList() = FTree.CheckedElements();
    accept();
}

// Builds "window title: action text" for message boxes.
QString TDeviceTreeForm::BoxTitle(const char* menuItem) const {
    return windowTitle() + ": " + Action(menuItem)->text();
}

// Each service is optional: with no file dialog nothing happens, and with no AskYesNo an existing
// file is overwritten without asking.
void TDeviceTreeForm::SaveConfig() {
    if (!FServices.SaveFileName) {
        return;
    }
    const QString filter = QString::fromStdString(
        DialogFileFilter(FTexts.Text(LEK_OtherString, "OpenDialog1.Filter")));
    const QString file = FServices.SaveFileName(this, filter);
    if (file.isEmpty()) {
        return;
    }
    if (QFileInfo::exists(file) && FServices.AskYesNo &&
        !FServices.AskYesNo(this, BoxTitle("NSaveConfig"),
                            QString::asprintf(Text("MSG_FILE_EXISTS").toUtf8().constData(),
                                              file.toUtf8().constData()))) {
        return;
    }
    if (!FController.SaveConfigToFile(file.toStdString()) && FServices.ShowMessage) {
        FServices.ShowMessage(this, MBK_Warning, BoxTitle("NSaveConfig"),
                              Text("MSG_CONF_SAVE_ERR"));
    }
}

void TDeviceTreeForm::LoadConfig() {
    if (!FServices.OpenFileName) {
        return;
    }
    const QString filter = QString::fromStdString(
        DialogFileFilter(FTexts.Text(LEK_OtherString, "OpenDialog1.Filter")));
    const QString file = FServices.OpenFileName(this, filter);
    if (file.isEmpty()) {
        return;
    }
    // The main window lets go of the elements before the load releases them.
    ResetMainWindow();
    // The tree is cleared before the load so that no node points at objects the load releases. It
    // is rebuilt whether or not the load succeeded, and the warning comes after.
    FTree.Clear();
    const bool loaded = FController.LoadConfigFromFile(file.toStdString());
    BuildTree();
    if (!loaded && FServices.ShowMessage) {
        FServices.ShowMessage(this, MBK_Warning, BoxTitle("NLoadConfig"), Text("MSG_LINELOAD_ERR"));
    }
}

void TDeviceTreeForm::ResetMainWindow() {
    if (FServices.ResetMainWindow) {
        FServices.ResetMainWindow();
    }
}

// The action is chosen from the node's status, and dynamic_cast picks the object kind. A kind that
// does not match does nothing but still repaints and returns true; the root gives false.
bool TDeviceTreeForm::RunStatusAction(TZoneNode& node) {
    if (node.Object == nullptr) {
        return false;
    }
    const TZoneStatus status = ZoneStatus(StatusInputOf(node));
    switch (status.Action) {
    case ZSA_None:
        return false;
    case ZSA_Connect:
        // The hub is tried before ITreeDevice, so a hub goes through the certificate check in
        // ReconnectHub.
        if (auto* hub = dynamic_cast<THubDataSource*>(node.Object)) {
            ReconnectHub(*hub);
        } else if (auto* source = dynamic_cast<ITreeDevice*>(node.Object)) {
            source->Connect();
        }
        break;
    case ZSA_StopFastSearch:
        if (auto* line = dynamic_cast<TBaseLine*>(node.Object)) {
            line->StopFastSearch();
        }
        break;
    case ZSA_StartFastSearch:
        if (auto* line = dynamic_cast<TBaseLine*>(node.Object)) {
            line->StartFastSearch();
        }
        break;
    case ZSA_RefreshElements:
    case ZSA_ForceRefresh:
        if (auto* device = dynamic_cast<TDevice*>(node.Object)) {
            device->RefreshElements(status.Action == ZSA_ForceRefresh);
        }
        break;
    }
    // Both columns are repainted so the status column shows the state after the action.
    FModel->dataChanged(FModel->IndexOf(node, 0), FModel->IndexOf(node, 1));
    return true;
}

// A hit is a column 1 cell, within StatusIconWidth pixels of that section's left edge, whose node
// has an action. `node` is written only on a hit.
bool TDeviceTreeForm::OverStatusIcon(const QPoint& pos, TZoneNode** node) const {
    const QModelIndex index = FView->indexAt(pos);
    if (!index.isValid() || index.column() != 1) {
        return false;
    }
    const int left = FView->header()->sectionViewportPosition(1);
    if (pos.x() - left > StatusIconWidth) {
        return false;
    }
    TZoneNode* found = FModel->Node(index);
    if (ZoneStatus(StatusInputOf(*found)).Action == ZSA_None) {
        return false;
    }
    *node = found;
    return true;
}

bool TDeviceTreeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            TZoneNode* node = nullptr;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The hand cursor marks exactly the places where a press would run an action.
            FView->viewport()->setCursor(OverStatusIcon(mouse->position().toPoint(), &node)
                                             ? Qt::PointingHandCursor
                                             : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonPress) {
            TZoneNode* node = nullptr;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                OverStatusIcon(mouse->position().toPoint(), &node)) {
                RunStatusAction(*node);
                // The press is consumed, so the view neither selects nor toggles the row.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Releasing a mouse button clears the selection the keys act on.
            QMetaObject::invokeMethod(
                this, [this] { FView->selectionModel()->clearSelection(); }, Qt::QueuedConnection);
        }
    } else if (watched == FView && event->type() == QEvent::KeyPress) {
        // Shift alone checks the selected nodes, Ctrl alone unchecks them.
        // The press of a modifier key may or may not carry that key's own flag (X11 reports
        // the state before the press), so only the other modifiers are looked at.
        const auto* key = static_cast<QKeyEvent*>(event);
        // True when any modifier besides `own` is held. For example, pressing Shift while Ctrl is
        // down gives true, so nothing is checked.
        const auto others = [key](Qt::KeyboardModifier own) {
            return (key->modifiers() & ~Qt::KeyboardModifiers(own)) != Qt::NoModifier;
        };
        const bool shift = key->key() == Qt::Key_Shift && !others(Qt::ShiftModifier);
        const bool ctrl = key->key() == Qt::Key_Control && !others(Qt::ControlModifier);
        if (shift || ctrl) {
            // selectedRows(0) gives one index per selected row, whatever its column.
            for (const QModelIndex& index : FView->selectionModel()->selectedRows(0)) {
                FTree.SetCheck(*FModel->Node(index), shift);
            }
        }
    }
    // Events are still passed on, so keys and other mouse events reach the view as usual.
    return QDialog::eventFilter(watched, event);
}

void TDeviceTreeForm::done(int result) {
    // Geometry is saved and listeners removed before closing; the destructor's RemoveListeners
    // then returns early.
    FFormState->SaveState();
    RemoveListeners();
    QDialog::done(result);
}

void TDeviceTreeForm::RegisterListeners() {
    FController.AddFindDeviceListener(TOnAddNewElement::Bind(this, &TDeviceTreeForm::DeviceFound));
    FController.AddLostDeviceListener(TOnAddNewElement::Bind(this, &TDeviceTreeForm::DeviceLost));
    FController.AddAddLineListener(TOnLineUpdateEvent::Bind(this, &TDeviceTreeForm::LineAdded));
    FController.AddRemoveLineListener(
        TOnLineUpdateEvent::Bind(this, &TDeviceTreeForm::LineRemoved));
    FController.AddAdapterRemoveCallback(
        TOnAdapterUpdateEvent::Bind(this, &TDeviceTreeForm::SourceRemoved));
    FController.AddFastSearchEventCallback(
        TOnFastSearchEvent::Bind(this, &TDeviceTreeForm::SearchProgress));
    FController.AddUpdateListener(TOnFullUpdateElement::Bind(this, &TDeviceTreeForm::ElementRead));
    FController.AddAdapterErrCallback(
        TOnAdapterErrorEvent::Bind(this, &TDeviceTreeForm::SourceError));
    // Lets RemoveListeners run only once, after done() or in the destructor.
    FListening = true;
}

void TDeviceTreeForm::RemoveListeners() {
    if (!FListening) {
        return;
    }
    FListening = false;
    FController.RemoveFindDeviceListener(
        TOnAddNewElement::Bind(this, &TDeviceTreeForm::DeviceFound));
    FController.RemoveLostDeviceListener(
        TOnAddNewElement::Bind(this, &TDeviceTreeForm::DeviceLost));
    FController.RemoveAddLineListener(TOnLineUpdateEvent::Bind(this, &TDeviceTreeForm::LineAdded));
    FController.RemoveRemoveLineListener(
        TOnLineUpdateEvent::Bind(this, &TDeviceTreeForm::LineRemoved));
    FController.RemoveAdapterRemoveCallback(
        TOnAdapterUpdateEvent::Bind(this, &TDeviceTreeForm::SourceRemoved));
    FController.RemoveFastSearchEventCallback(
        TOnFastSearchEvent::Bind(this, &TDeviceTreeForm::SearchProgress));
    FController.RemoveUpdateListener(
        TOnFullUpdateElement::Bind(this, &TDeviceTreeForm::ElementRead));
    FController.RemoveAdapterErrCallback(
        TOnAdapterErrorEvent::Bind(this, &TDeviceTreeForm::SourceError));
}

void TDeviceTreeForm::DeviceFound(std::int32_t, std::int32_t deviceId, std::int32_t,
                                  const std::string&, const std::string& path) {
    // Updates are paused because a device arrives with its whole subtree, giving a single repaint
    // afterwards.
    FView->setUpdatesEnabled(false);
    FTree.ObjectAdded(path, static_cast<std::uint32_t>(deviceId));
    FView->setUpdatesEnabled(true);
}

void TDeviceTreeForm::DeviceLost(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                                 const std::string& path) {
    FTree.ObjectChanged(path);
}

void TDeviceTreeForm::LineAdded(std::int32_t, std::int32_t lineId, const std::string& path) {
    FView->setUpdatesEnabled(false);
    FTree.ObjectAdded(path, static_cast<std::uint32_t>(lineId));
    // A hub lists its lines again when it is back: its own look changes with that.
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
        FTree.ObjectChanged(path.substr(0, slash));
    }
    FView->setUpdatesEnabled(true);
}

void TDeviceTreeForm::LineRemoved(std::int32_t, std::int32_t, const std::string& path) {
    FTree.ObjectRemoved(path);
}

void TDeviceTreeForm::SourceRemoved(std::int32_t, const std::string& path) {
    FTree.ObjectRemoved(path);
}

void TDeviceTreeForm::SearchProgress(std::int32_t, std::int32_t, std::uint8_t address,
                                     const std::string& path) {
    FTree.SearchProgress(path, address);
}

void TDeviceTreeForm::ElementRead(TDeviceElement* element) {
    // A null element is ignored.
    if (element != nullptr) {
        FTree.ElementRead(*element);
    }
}

void TDeviceTreeForm::ReconnectHub(THubDataSource& hub) {
    // Only a certificate refusal asks the user, and declining stops the reconnect. Any other
    // refusal reconnects directly.
    if (hub.Refusal().Kind == hrCertificate && !TrustRefusedCertificate(hub)) {
        return;
    }
    hub.Reconnect();
}

// Asks whether to trust the refused certificate and tells whether it changed for this host and
// port. On yes, its fingerprint is added for the host and port and trusted. It returns false when
// AskYesNo is missing or the user declines.
bool TDeviceTreeForm::TrustRefusedCertificate(THubDataSource& hub) {
    const THubRefusal& refusal = hub.Refusal();
    const std::string question = HubTrustQuestion(
        FHubTexts, refusal.Certificate,
        HubCertificateChanged(TUserTrustedCertificateList::Instance().Cert(), refusal.Fingerprint,
                              hub.TCPConnect().FHost, hub.TCPConnect().FPort));
    if (!FServices.AskYesNo ||
        !FServices.AskYesNo(this, QString::fromStdString(hub.name()),
                            QString::fromStdString(question).replace("\r\n", "\n"))) {
        return false;
    }
    auto& trusted = TUserTrustedCertificateList::Instance();
    trusted.Trust(
        trusted.AddCert(refusal.Fingerprint, hub.TCPConnect().FHost, hub.TCPConnect().FPort));
    return true;
}

void TDeviceTreeForm::SourceError(std::int32_t sourceId, std::int32_t errorId,
                                  const std::string& text) {
    // A hub the user asked to come back and that was refused: the certificate is asked
    // about, a refused login is said as the hub dialog says it.
    THubDataSource* refusedHub = nullptr;
    // An unknown id throws EItemNotFound, which leaves refusedHub null and leads to the generic
    // message.
    try {
        refusedHub = dynamic_cast<THubDataSource*>(FController.AdapterByID(sourceId));
    } catch (const EItemNotFound&) {
    }
    // A certificate refusal is asked about, and reconnected only on yes. It returns either way, so
    // no generic error follows.
    if (refusedHub != nullptr && errorId == jqtVerifyPeer &&
        refusedHub->Refusal().Kind == hrCertificate) {
        if (TrustRefusedCertificate(*refusedHub)) {
            refusedHub->Reconnect();
        }
        return;
    }
    // A refused login or start shows the hub's name, "\r", and the hub dialog's login error text.
    if (refusedHub != nullptr && (errorId == jqtAuLogin || errorId == jqtAuStart) &&
        FServices.ShowMessage) {
        FServices.ShowMessage(this, MBK_Error, windowTitle(),
                              QString::fromStdString(refusedHub->name() + ":\r" +
                                                     FHubTexts.Text(LEK_String, "IDS_LOGINERR")));
        return;
    }
    // The generic message: the source name and hub type are filled when the id is found.
    // AdapterErrorText composes the text, translating HTTP connection codes through the language
    // module.
    TAdapterErrorInput input;
    input.ErrorId = errorId;
    input.ErrorText = text;
    try {
        ITreeDevice* source = FController.AdapterByID(sourceId);
        input.SourceName = source->name();
        if (auto* hub = dynamic_cast<THubDataSource*>(source)) {
            input.HubTypeName = HubTypeName(hub->DevHubType());
        }
    } catch (const EItemNotFound&) {
    }
    const std::string message = AdapterErrorText(
        input, FTexts.Text(LEK_String, "IDS_IS_NOT_HUB"),
        [](std::uint32_t code) {
            return TLangDataModule::GetInstance().TranslateHTTPErrorConnection(
                static_cast<int>(code), false);
        },
        FTexts.Text(LEK_String, "IDS_CONN_HINT"));
    if (FServices.ShowMessage) {
        FServices.ShowMessage(this, MBK_Error, windowTitle(), QString::fromStdString(message));
    }
}
