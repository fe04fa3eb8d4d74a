/*
 * Builds and runs the main window. It creates named actions, a toolbar, the loop table and event
 * list in a splitter, a bottom bar and two docks, and wires them to TLoopRows (FRows),
 * TReadingCycle (FCycle) and the device controller. Actions come first because controls and menus
 * look them up by object name, and Retranslate needs every widget built. ShowSelection wraps each
 * selected TDeviceElement in a TDeviceLoopElement owned by FLoopElements and indexed by FLoopOf,
 * so controller updates reach the right row. Column widths are fitted on a zero-delay timer until
 * a column is sized by hand, and FListening makes listener removal happen once.
 */
#include "ui/main/MainForm.h"

#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "core/EventLog.h"
#include "report/ReportSettings.h"
#include "report/ReportTexts.h"
#include "report/Snapshot.h"
#include "support/IniSettings.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/MainLangTexts.h"
#include "ui/follow/EndFollower.h"
#include "ui/main/EventListModel.h"
#include "ui/main/EventListView.h"
#include "ui/main/LoopTableModel.h"
#include "ui/main/LoopTableView.h"
#include "ui/main/MainFormTexts.h"
#include "ui/main/ManualFile.h"
#include "ui/main/ServiceReportRun.h"
#include "ui/main/TableLook.h"
#include "ui/monitor/LineMonitorDock.h"
#include "ui/trends/TrendDock.h"
#include "ui/visits/VisitCompareWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this free function
// outside one.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace {

// The designed size of the window, and its smallest.
constexpr int DesignedWidth = 760;
constexpr int DesignedHeight = 560;
// The designed widths of the loop and parameter columns.
constexpr TColumnStart DesignedColumns{162, 191};
// This is the event list's starting height in the splitter; the table gets the rest of the
// designed height, 560 - 97 = 463.
constexpr int EventListHeight = 97;

// With a theme name, the theme's icon is used and the bundled SVG is the fallback. A null theme
// name always gives the bundled SVG.
QIcon ThemeIcon(const char* themeName, const char* ownName) {
    const QIcon own(QString(":/icons/%1.svg").arg(ownName));
    return themeName == nullptr ? own : QIcon::fromTheme(themeName, own);
}

// In `period`, Esc sets the value to 1.
class TEscSetsOne : public QObject {
public:
    // The filter is a child of the box and is deleted with it.
    explicit TEscSetsOne(QSpinBox* box) : QObject(box), FBox(box) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The key is consumed, so neither the box nor the window sees this Esc.
            FBox->setValue(TReadingCycle::MinPeriod);
            return true;
        }
        return false;
    }

private:
    QSpinBox* FBox;
};

// Keeps a label over the whole of a view's viewport.
class TFillViewport : public QObject {
public:
    // The label is the filter's parent. The label gets the viewport's size now and again on each
    // resize.
    TFillViewport(QWidget* viewport, QLabel* label) : QObject(label), FLabel(label) {
        viewport->installEventFilter(this);
        FLabel->setGeometry(viewport->rect());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            FLabel->setGeometry(static_cast<QWidget*>(watched)->rect());
        }
        // Returning false lets the viewport handle its own resize as usual.
        return false;
    }

private:
    QLabel* FLabel;
};

// Every "%s" is replaced. For example, "No file %s" with "a.ini" gives "No file a.ini".
QString Fill(std::string text, const QString& value) {
    QString result = QString::fromStdString(text);
    return result.replace("%s", value);
}

} // namespace

// Gives TReadingCycle a QTimer through IPeriodTimer. The form reaches FTimer directly to connect
// its timeout and set its type.
class TMainForm::TQtPeriodTimer : public IPeriodTimer {
public:
    void SetInterval(int milliseconds) override { FTimer.setInterval(milliseconds); }
    void Start() override { FTimer.start(); }
    void Stop() override { FTimer.stop(); }
    bool IsActive() const override { return FTimer.isActive(); }
    QTimer FTimer;
};

TMainForm::TMainForm(TDeviceController& controller, TIniSettings& settings,
                     TLangDispatcher& languages, TMainFormServices services, QWidget* parent)
    : QMainWindow(parent), FController(controller), FSettings(settings), FLanguages(languages),
      FTexts(MainFormLang(languages)), FServices(std::move(services)),
      FTimer(std::make_unique<TQtPeriodTimer>()), FCycle(FRows, *FTimer) {
    InitIconResources();
    // With no theme, or only the base hicolor theme, Adwaita is chosen. Bundled icons still stand
    // in for any name it lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") {
        QIcon::setThemeName("Adwaita");
    }
    setObjectName("MainForm");
    setMinimumSize(419, 469);
    resize(DesignedWidth, DesignedHeight);

    FTimer->FTimer.setObjectName("PeriodUpdate");
    // A coarse timer may fire up to 5 % early; the next cycle waits the full period.
    FTimer->FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer->FTimer, &QTimer::timeout, this, [this] { FCycle.TimerStep(); });
    // The menu check is read at each call, so a change applies from the next reading on.
    FCycle.FullReading = [this] { return Action("IsUpdateType")->isChecked(); };
    FCycle.ControlsChanged = [this] { UpdateControls(); };
    FCycle.ProcessMessages = [] { QApplication::processEvents(); };

    // Actions come first because the controls, menus and context menu fetch them by name.
    // Retranslate needs all of these built, and the controls stay disabled until a selection gives
    // rows.
    BuildActions();
    BuildControls();
    BuildMenus();
    BuildContextMenu();
    ApplySettingsToMenus();
    Retranslate();
    SetControlsEnabled(false);

    // RemoveListeners unregisters these with bindings built the same way.
    FController.AddNewEventListener(TOnDeviceEvent::Bind(this, &TMainForm::NewEvent));
    FController.AddUpdateListener(TOnFullUpdateElement::Bind(this, &TMainForm::ElementUpdated));
    FListening = true;
}

TMainForm::~TMainForm() {
    // The base class hides the table as it goes, and its scroll bar, header and model still
    // signal then; by that time nothing of this class may be called any more.
    FTable->verticalScrollBar()->disconnect(this);
    FTable->header()->disconnect(this);
    FModel->disconnect(this);
    // This also ends any report run and clears the rows while the members it touches still exist.
    RemoveListeners();
}

// FListening makes a second call, such as the destructor's after an earlier one, do nothing.
void TMainForm::RemoveListeners() {
    if (!FListening) {
        return;
    }
    FListening = false;
    FReportRun.reset();
    WMRESETDATA();
    FController.RemoveNewEventListener(TOnDeviceEvent::Bind(this, &TMainForm::NewEvent));
    FController.RemoveUpdateListener(TOnFullUpdateElement::Bind(this, &TMainForm::ElementUpdated));
}

// A linear search by object name. It returns nullptr for an unknown name, so callers must pass
// names set in BuildActions or BuildMenus.
QAction* TMainForm::Action(const QString& name) const {
    for (QAction* action : FActions) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

bool TMainForm::PeriodTimerActive() const {
    return FTimer->IsActive();
}

QString TMainForm::Caption(const char* key) const {
    return QString::fromStdString(FTexts.Caption(key));
}

// Unlike Caption and Hint, this falls back to the container's default text.
QString TMainForm::Text(const char* key) const {
    return QString::fromStdString(FTexts.GetTextOrDefault(key));
}

QString TMainForm::Hint(const char* key) const {
    return QString::fromStdString(FTexts.Hint(key));
}

void TMainForm::BuildActions() {
    // The object name is the key for Action and for the texts in Retranslate, and it is the shown
    // text until Retranslate runs. The run function is copied into the connection.
    auto make = [this](const char* name, const std::function<void()>& run, bool checkable = false,
                       QIcon icon = {}) {
        auto* action = new QAction(icon, name, this);
        action->setObjectName(name);
        action->setCheckable(checkable);
        QObject::connect(action, &QAction::triggered, this, [run] { run(); });
        FActions.push_back(action);
        return action;
    };
    make(
        "mnusearch",
        [this] {
            if (!FServices.OpenZoneSelection) {
                return; // no zone selection window in this program yet
            }
            // Periodic reading stops before the zone selection opens and keeps its current
            // interval. Only a true result loads the new selection.
            FCycle.SwitchPeriodic(false, FCycle.IntervalMs());
            if (FServices.OpenZoneSelection(this)) {
                ShowSelection();
            }
        },
        false, ThemeIcon("system-search", "search"))
        ->setShortcut(QKeySequence("Ctrl+F"));
    make(
        "miDevInfo",
        [this] {
            if (FServices.OpenDeviceInfo) {
                FServices.OpenDeviceInfo();
            }
        },
        false, ThemeIcon("dialog-information", "device-info"))
        ->setShortcut(QKeySequence("Shift+Ctrl+I"));
    make("miServiceReport", [this] { SaveServiceReport(); });
    make("miCompareVisits", [this] { CompareVisits(); });
    make(
        "MMenuExit", [this] { close(); }, false, ThemeIcon("application-exit", "exit"));
    // all(on) returns a closure for that value; the main menu and the popup each get their own.
    auto all = [this](bool on) { return [this, on] { FRows.CheckAll(on); }; };
    make("MMenuCheckAll", all(true));
    make("MMenuUnCheckAll", all(false));
    make("MMenuCheckInvert", [this] { FRows.InvertChecks(); });
    make(
        "IsUpdateType",
        [this] { FSettings.SetOption(SO_DeviceTypeUpdate, Action("IsUpdateType")->isChecked()); },
        true);
    make(
        "IsColor",
        [this] {
            FSettings.SetOption(SO_ColorEnable, Action("IsColor")->isChecked());
            // Only the look changes, so a viewport repaint is enough.
            FTable->CellDelegate()->FColorOn = Action("IsColor")->isChecked();
            FTable->viewport()->update();
        },
        true);
    make(
        "mmSaveWindowState",
        [this] {
            FSettings.SetOption(SO_SaveWindowState, Action("mmSaveWindowState")->isChecked());
        },
        true);
    make("nnDefault", [this] { RestoreDefaultLayout(); });
    make(
        "mmSaveLastLineParams",
        [this] {
            FSettings.SetOption(SO_SaveLastLineParam, Action("mmSaveLastLineParams")->isChecked());
        },
        true);
    make(
        "nnAutoLoad",
        [this] { FSettings.SetOption(SO_LastParamAutoLoad, Action("nnAutoLoad")->isChecked()); },
        true);
    make(
        "mmWordWrap",
        [this] {
            const bool wrap = Action("mmWordWrap")->isChecked();
            FSettings.SetOption(SO_WordWrap, wrap);
            FTable->CellDelegate()->FWordWrap = wrap;
            FTable->setWordWrap(wrap);
            // With wrap on, row heights stop being uniform, so each row takes its own sizeHint.
            // doItemsLayout measures the rows again.
            FTable->setUniformRowHeights(!wrap);
            FTable->doItemsLayout();
        },
        true);
    make(
        "NHelp_instruction", [this] { OpenManual(); }, false, ThemeIcon("help-browser", "help"))
        ->setShortcut(QKeySequence::HelpContents);
    make(
        "NAbout", [this] { About(); }, false, ThemeIcon("help-about", "about"));
    make("PopupCheckSelected", [this] { FRows.CheckLoops(SelectedLoops(), true); });
    make("PopupUnCheckSelected", [this] { FRows.CheckLoops(SelectedLoops(), false); });
    make("PopupCheckAll", all(true));
    make("PopupUnCheckAll", all(false));
    make("PopupCheckInvert", [this] { FRows.InvertChecks(); });
    make("PopupExpandAll", [this] {
        // Updates are off while every row changes and are turned back on once at the end.
        FTable->setUpdatesEnabled(false);
        FRows.ExtendAll(true);
        FTable->setUpdatesEnabled(true);
    });
    make("PopupCollapsAll", [this] {
        FTable->setUpdatesEnabled(false);
        FRows.ExtendAll(false);
        FTable->setUpdatesEnabled(true);
    });
    // The pairs are (loop, parameter row), with npos for a loop row, in the selection model's
    // order.
    make("PopupUpdateSelected", [this] { FCycle.UpdateSelected(SelectionInOrder()); });
    // Mirrors the main menu's check without storing the setting.
    make(
        "PopupIsUpdateType",
        [this] { Action("IsUpdateType")->setChecked(Action("PopupIsUpdateType")->isChecked()); },
        true);
}

void TMainForm::BuildControls() {
    auto* top = addToolBar("top");
    top->setObjectName("TopBar");
    top->setMovable(false);
    FSearchButton = new QToolButton(top);
    FSearchButton->setObjectName("btnSearch");
    FSearchButton->setDefaultAction(Action("mnusearch"));
    top->addWidget(FSearchButton);
    FDeviceInfoButton = new QToolButton(top);
    FDeviceInfoButton->setObjectName("bbDeviceInfo");
    FDeviceInfoButton->setDefaultAction(Action("miDevInfo"));
    top->addWidget(FDeviceInfoButton);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FSplitter = new QSplitter(Qt::Vertical, central);
    FSplitter->setObjectName("Splitter1");
    FTable = new TLoopTableView(FSplitter);
    FTable->setObjectName("TVout");
    // The table uses a 13 px monospace font, with Courier New preferred.
    QFont tableFont("Courier New");
    tableFont.setStyleHint(QFont::Monospace);
    tableFont.setPixelSize(13);
    FTable->setFont(tableFont);
    FTable->setUniformRowHeights(true);
    // Over the empty table: how to pick zones and add a line. It lets clicks through.
    FEmptyHint = new QLabel(FTable->viewport());
    FEmptyHint->setObjectName("EmptyHint");
    FEmptyHint->setWordWrap(true);
    FEmptyHint->setAlignment(Qt::AlignCenter);
    FEmptyHint->setMargin(24);
    FEmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    FEmptyHint->setForegroundRole(QPalette::PlaceholderText);
    new TFillViewport(FTable->viewport(), FEmptyHint);
    // The model must exist before setModel; its headers arrive later in Retranslate.
    FModel = new TLoopTableModel(FRows, this);
    FModel->SetStatusIcons(ThemeIcon(nullptr, "loop-ready"), ThemeIcon(nullptr, "loop-busy"));
    FTable->setModel(FModel);
    // Starting widths are 162, 191 and 140 px. No column goes below 100 px, and the last one
    // stretches.
    FTable->header()->resizeSection(0, DesignedColumns.Loop);
    FTable->header()->resizeSection(1, DesignedColumns.Param);
    FTable->header()->resizeSection(2, 140);
    FTable->header()->setMinimumSectionSize(100);
    FTable->header()->setStretchLastSection(true);
    FTable->setContextMenuPolicy(Qt::CustomContextMenu);

    FEvents = new TEventListModel(this);
    FEventList = new TEventListView(*FEvents, FSplitter);
    FEventList->setObjectName("EventList");
    QFont eventFont("Courier New");
    eventFont.setStyleHint(QFont::Monospace);
    FEventList->setFont(eventFont);
    FSplitter->addWidget(FTable);
    FSplitter->addWidget(FEventList);
    // With these stretch factors the table takes the space a window resize adds, and the event
    // list keeps its height.
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 0);
    FSplitter->setSizes({DesignedHeight - EventListHeight, EventListHeight});
    layout->addWidget(FSplitter, 1);

    auto* bottom = new QWidget(central);
    bottom->setObjectName("BottomBar");
    bottom->setFixedHeight(30);
    auto* bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(4, 2, 4, 2);
    FRefresh = new QPushButton(bottom);
    FRefresh->setObjectName("refresh");
    FRefresh->setIcon(ThemeIcon("view-refresh", "refresh"));
    FRefresh->setDefault(true);
    FRefresh->setAutoDefault(true);
    QObject::connect(FRefresh, &QPushButton::clicked, this, [this] { FCycle.Refresh(); });
    bar->addWidget(FRefresh);
    auto tool = [bottom, bar](const char* name, QIcon icon) {
        auto* button = new QToolButton(bottom);
        button->setObjectName(name);
        button->setIcon(std::move(icon));
        button->setAutoRaise(true);
        bar->addWidget(button);
        return button;
    };
    FCheckAll = tool("CheckAll", ThemeIcon(nullptr, "check-all"));
    FUncheckedAll = tool("UncheckedAll", ThemeIcon(nullptr, "uncheck-all"));
    FCheckInvert = tool("CheckInvert", ThemeIcon(nullptr, "check-invert"));
    // Each button is disabled while its action runs and then put back to the state it had before.
    QObject::connect(FCheckAll, &QToolButton::clicked, this,
                     [this] { RunCheckAction(FCheckAll, [this] { FRows.CheckAll(true); }); });
    QObject::connect(FUncheckedAll, &QToolButton::clicked, this,
                     [this] { RunCheckAction(FUncheckedAll, [this] { FRows.CheckAll(false); }); });
    QObject::connect(FCheckInvert, &QToolButton::clicked, this,
                     [this] { RunCheckAction(FCheckInvert, [this] { FRows.InvertChecks(); }); });
    bar->addStretch(1);
    FPeriodButton = tool("PeriodUpdateButton", ThemeIcon("media-playlist-repeat", "periodic"));
    FPeriodButton->setCheckable(true);
    QObject::connect(FPeriodButton, &QToolButton::clicked, this,
                     [this](bool on) { FCycle.SwitchPeriodic(on, FPeriod->value() * 1000); });
    FPeriod = new QSpinBox(bottom);
    FPeriod->setObjectName("period");
    FPeriod->setRange(TReadingCycle::MinPeriod, TReadingCycle::MaxPeriod);
    FPeriod->setValue(TReadingCycle::MinPeriod);
    FPeriod->setContextMenuPolicy(Qt::NoContextMenu);
    // The spin box's policy does not reach its line edit, so the line edit's menu is switched off
    // too. Input is capped at 3 characters.
    FPeriod->findChild<QLineEdit*>()->setContextMenuPolicy(Qt::NoContextMenu);
    FPeriod->findChild<QLineEdit*>()->setMaxLength(3);
    FPeriod->installEventFilter(new TEscSetsOne(FPeriod));
    QObject::connect(FPeriod, &QSpinBox::valueChanged, this,
                     [this](int seconds) { FCycle.SetPeriodSeconds(seconds); });
    bar->addWidget(FPeriod);
    layout->addWidget(bottom);
    setCentralWidget(central);

    // Both docks start hidden; their toggle actions are added to the View menu in BuildMenus.
    FTrends = new TTrendDock(FLanguages, FServices, this);
    addDockWidget(Qt::BottomDockWidgetArea, FTrends);
    FTrends->hide();
    FTrends->WatchTable(FRows, *FModel, *FTable);
    FLineMonitor = new TLineMonitorDock(FController, FLanguages, this);
    addDockWidget(Qt::BottomDockWidgetArea, FLineMonitor);
    FLineMonitor->hide();

    // The table's own signals.
    QObject::connect(FTable->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Only the first column's header changes the sort. FRows keeps the sort state, and the
        // view's own sorting stays off.
        if (section == 0) {
            FRows.AdvanceSort();
            UpdateSortMark();
        }
    });
    QObject::connect(FTable, &TLoopTableView::SpacePressed, this,
                     [this] { FRows.ToggleSelected(SelectedLoops()); });
    QObject::connect(FTable, &TLoopTableView::CopyPressed, this,
                     [this] { QApplication::clipboard()->setText(SelectedRowsText()); });
    QObject::connect(FTable, &TLoopTableView::StatusIconClicked, this,
                     [this](const QModelIndex& index) { FCycle.IconClick(FModel->LoopOf(index)); });
    QObject::connect(FTable, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        const std::size_t loop = FModel->LoopOf(index);
        // Parameter rows and invalid indexes are ignored.
        if (loop == TLoopRows::npos || index.parent().isValid()) {
            return;
        }
        if (FRows.RefuseCollapse(loop)) {
            // Expanding the row again runs the expanded handler below.
            FTable->setExpanded(FModel->LoopIndex(loop), true);
        } else {
            FRows.SetExpanded(loop, false);
        }
    });
    QObject::connect(FTable, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        const std::size_t loop = FModel->LoopOf(index);
        if (loop == TLoopRows::npos || index.parent().isValid()) {
            return;
        }
        if (!FRows.CanExpand(loop)) {
            // A row that may not open is collapsed right away, and its state in FRows is left as
            // it was.
            FTable->setExpanded(index, false);
            return;
        }
        FRows.SetExpanded(loop, true);
        // If an opened row has an extend button, an element not yet extended and no visible
        // parameter rows, its element is switched to extended.
        if (FRows.HasExtendButton(loop) && !FRows.Element(loop).extend() &&
            FRows.VisibleChildren(loop) == 0) {
            FRows.ToggleExtend(loop);
        }
    });
    QObject::connect(FModel, &QAbstractItemModel::rowsInserted, this,
                     [this](const QModelIndex& parent) {
                         // Parameter rows added to a loop row open it, so the new rows are shown.
                         if (parent.isValid()) {
                             FTable->setExpanded(parent, true);
                         }
                     });
    // QTreeView forgets all expanded rows on a reset, so they are restored from FRows. Automatic
    // fitting resumes as well.
    QObject::connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        ExpandShownRows();
        FColumnsSizedByHand = false;
        FitColumnsSoon();
    });
    // A vertical scroll bar that comes or goes changes the room of the columns.
    QObject::connect(FTable->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                     [this] { FitColumnsSoon(); });
    QObject::connect(FTable->header(), &QHeaderView::sectionResized, this, [this](int section) {
        // Widths set by anything but the fitting (the user's mouse, a test) are kept.
        if (section < ValueColumn && !FFitting) {
            FColumnsSizedByHand = true;
        }
        // With wrap on, a new width changes row heights, so the rows are laid out again.
        if (FTable->CellDelegate()->FWordWrap) {
            FTable->doItemsLayout();
        }
    });
}

void TMainForm::BuildMenus() {
    // Menu titles stay empty until Retranslate fills them.
    FMenuFile = menuBar()->addMenu(QString());
    FMenuFile->setObjectName("MMenuFile");
    FMenuFile->addAction(Action("mnusearch"));
    FMenuFile->addAction(Action("miDevInfo"));
    FMenuFile->addAction(Action("miServiceReport"));
    FMenuFile->addAction(Action("miCompareVisits"));
    FMenuFile->addSeparator();
    FMenuFile->addAction(Action("MMenuExit"));
    FMenuSelect = menuBar()->addMenu(QString());
    FMenuSelect->setObjectName("MMenuSelect");
    FMenuSelect->addAction(Action("MMenuCheckAll"));
    FMenuSelect->addAction(Action("MMenuUnCheckAll"));
    FMenuSelect->addAction(Action("MMenuCheckInvert"));
    FMenuParams = menuBar()->addMenu(QString());
    FMenuParams->setObjectName("MMenuParams");
    FMenuParams->setToolTipsVisible(true);
    FMenuParams->addAction(Action("IsUpdateType"));
    FMenuParams->addAction(Action("IsColor"));
    FMenuView = menuBar()->addMenu(QString());
    FMenuView->setObjectName("nnView");
    FMenuView->addAction(Action("mmSaveWindowState"));
    FMenuView->addAction(Action("nnDefault"));
    FMenuView->addAction(Action("mmSaveLastLineParams"));
    FMenuView->addAction(Action("nnAutoLoad"));
    FMenuView->addAction(Action("mmWordWrap"));
    FMenuView->addSeparator();
    FMenuView->addAction(FTrends->toggleViewAction());
    FMenuView->addAction(FLineMonitor->toggleViewAction());
    FMenuLanguage = FMenuView->addMenu(QString());
    FMenuLanguage->setObjectName("mnuLanguage");
    FLanguageGroup = new QActionGroup(this);
    // Languages are numbered from 1 to LanguageCount inclusive. Their actions are named Language1,
    // Language2 and so on, and the group keeps only one checked.
    for (int language = 1; language <= FLanguages.LanguageCount(); ++language) {
        auto* action =
            FMenuLanguage->addAction(QString::fromStdString(FLanguages.LanguageName(language)));
        action->setObjectName(QString("Language%1").arg(language));
        action->setCheckable(true);
        action->setChecked(language == FLanguages.ActiveLanguage());
        FLanguageGroup->addAction(action);
        QObject::connect(action, &QAction::triggered, this,
                         [this, language] { SetLanguage(language); });
        // Adding them to FActions lets Retranslate set their captions and hints when the texts
        // have entries.
        FActions.push_back(action);
    }
    FMenuHelp = menuBar()->addMenu(QString());
    FMenuHelp->setObjectName("N1");
    FMenuHelp->addAction(Action("NHelp_instruction"));
    FMenuHelp->addAction(Action("NAbout"));
}

void TMainForm::BuildContextMenu() {
    FPopup = new QMenu(this);
    FPopup->setObjectName("TVpopup");
    FPopup->setToolTipsVisible(true);
    // Each nullptr entry becomes a separator. The popup shares its QAction objects with FActions.
    const char* items[] = {"PopupCheckSelected",
                           "PopupUnCheckSelected",
                           nullptr,
                           "PopupCheckAll",
                           "PopupUnCheckAll",
                           "PopupCheckInvert",
                           nullptr,
                           "PopupExpandAll",
                           "PopupCollapsAll",
                           nullptr,
                           "PopupUpdateSelected",
                           "PopupIsUpdateType"};
    for (const char* item : items) {
        if (item == nullptr) {
            FPopup->addSeparator();
        } else {
            FPopup->addAction(Action(item));
        }
    }
    QObject::connect(FTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // No menu opens over an empty table, or while SetControlsEnabled has disabled the popup.
        if (FRows.Empty() || !FPopup->isEnabled()) {
            return;
        }
        // The popup's check is synced from the main menu before showing, since the popup only
        // writes its check through to the main action.
        Action("PopupIsUpdateType")->setChecked(Action("IsUpdateType")->isChecked());
        FPopup->popup(FTable->viewport()->mapToGlobal(at));
    });
}

// setChecked does not emit triggered, so these calls do not write the settings back.
void TMainForm::ApplySettingsToMenus() {
    Action("mmSaveWindowState")->setChecked(FSettings.SaveWindowState());
    Action("mmSaveLastLineParams")->setChecked(FSettings.SaveLastLineParam());
    const bool autoLoad = FSettings.LastParamAutoLoad();
    Action("nnAutoLoad")->setChecked(autoLoad);
    const bool wrap = FSettings.WordWrap();
    Action("mmWordWrap")->setChecked(wrap);
    FTable->CellDelegate()->FWordWrap = wrap;
    FTable->setWordWrap(wrap);
    FTable->setUniformRowHeights(!wrap);
    // Colour and type reading follow the settings only when the last settings are loaded.
    const bool color = autoLoad && FSettings.ColorEnable();
    Action("IsColor")->setChecked(color);
    FTable->CellDelegate()->FColorOn = color;
    Action("IsUpdateType")->setChecked(autoLoad && FSettings.DeviceTypeUpdate());
}

void TMainForm::Retranslate() {
    setWindowTitle(Caption("TMainForm"));
    FMenuFile->setTitle(Caption("MMenuFile"));
    FMenuSelect->setTitle(Caption("MMenuSelect"));
    FMenuParams->setTitle(Caption("MMenuParams"));
    FMenuParams->setToolTip(Hint("MMenuParams"));
    FMenuView->setTitle(Caption("nnView"));
    FMenuLanguage->setTitle(Caption("mnuLanguage"));
    FMenuHelp->setTitle(Caption("N1"));
    // An action whose name has no caption or hint entry keeps its current text or tool tip.
    for (QAction* action : FActions) {
        const std::string name = action->objectName().toStdString();
        if (FTexts.Contains(LEK_Caption, name)) {
            action->setText(QString::fromStdString(FTexts.Caption(name)));
        }
        if (FTexts.Contains(LEK_Hint, name)) {
            action->setToolTip(QString::fromStdString(FTexts.Hint(name)));
        }
    }
    FSearchButton->setToolTip(Hint("btnSearch"));
    FDeviceInfoButton->setToolTip(Hint("bbDeviceInfo"));
    FRefresh->setText(Caption("refresh"));
    FRefresh->setToolTip(Hint("refresh"));
    FCheckAll->setToolTip(Hint("CheckAll"));
    FUncheckedAll->setToolTip(Hint("UncheckedAll"));
    FCheckInvert->setToolTip(Hint("CheckInvert"));
    FPeriodButton->setToolTip(Hint("PeriodUpdateButton"));
    FPeriod->setToolTip(Hint("period"));
    QStringList headers;
    // The three headers come from the entries TVout.Columns[0] to TVout.Columns[2].
    for (int column = 0; column < 3; ++column) {
        headers << QString::fromStdString(
            FTexts.Text(LEK_OtherString, "TVout.Columns[" + std::to_string(column) + "]"));
    }
    FModel->SetHeaders(headers);
    FEventList->Follower().SetTexts(
        QString::fromStdString(FTexts.GetTextOrDefault("EventListPaused")),
        Hint("EventListPaused"));
    FTrends->Retranslate();
    FLineMonitor->Retranslate();
    FEmptyHint->setText(Text("EmptyHint"));
}

void TMainForm::SetLanguage(int language) {
    // An unknown language changes nothing. Otherwise the choice is written to the ini file unless
    // saving is off, and the matching language action is checked.
    if (!FLanguages.SetActiveLanguage(language)) {
        return;
    }
    if (!FSettings.DontSave()) {
        FSettings.Ini().WriteInteger(TIniSettings::MainSection, LanguageKey, language);
    }
    for (QAction* action : FLanguageGroup->actions()) {
        action->setChecked(action->objectName() == QString("Language%1").arg(language));
    }
    Retranslate();
    // The model's names follow the language (TCatalogueText): every row is asked again.
    FRows.RepaintAll();
    FitColumnsSoon();
}

void TMainForm::UpdateControls() {
    // Refresh needs a selection and the cycle's permission. The period button shows the cycle's
    // latched state, not just the last click.
    const bool enabled = !FSelectedElementList.empty();
    FRefresh->setEnabled(enabled && FCycle.RefreshEnabled());
    FPeriodButton->setChecked(FCycle.PeriodLatched());
}

void TMainForm::SetControlsEnabled(bool enabled) {
    FMenuSelect->setEnabled(enabled);
    for (QWidget* widget : std::initializer_list<QWidget*>{FCheckAll, FCheckInvert, FUncheckedAll,
                                                           FPeriod, FPeriodButton}) {
        widget->setEnabled(enabled);
    }
    for (const char* name : {"MMenuCheckAll", "MMenuUnCheckAll", "MMenuCheckInvert"}) {
        Action(name)->setEnabled(enabled);
    }
    FPopup->setEnabled(enabled);
    FCycle.EnableControls(enabled);
    UpdateControls();
}

void TMainForm::RunCheckAction(QWidget* button, const std::function<void()>& action) {
    const bool was = button->isEnabled();
    button->setEnabled(false);
    action();
    button->setEnabled(was);
}

void TMainForm::ShowSelection() {
    // Sorting is suppressed for the whole rebuild. Nodes that are not TDeviceElement are skipped.
    TSortSuppression suppress(FRows);
    WMRESETDATA();
    std::vector<ILoopElement*> rows;
    for (ITreeInterface* node : FController.SelectedList()) {
        if (auto* element = dynamic_cast<TDeviceElement*>(node)) {
            FSelectedElementList.push_back(element);
            // Each wrapper is held by unique_ptr, so its address stays fixed as the vector grows.
            // FLoopOf and FRows keep those addresses.
            FLoopElements.push_back(std::make_unique<TDeviceLoopElement>(*element));
            FLoopOf.emplace(element, FLoopElements.back().get());
            rows.push_back(FLoopElements.back().get());
        }
    }
    // Controls are enabled only when at least one element became a row.
    SetControlsEnabled(!rows.empty());
    FRows.SetElements(std::move(rows));
    UpdateEmptyHint();
}

void TMainForm::WMRESETDATA() {
    // FRows is cleared before FLoopElements destroys the elements its rows point to.
    FRows.Clear();
    FCycle.ForgetReadings();
    FLoopOf.clear();
    FLoopElements.clear();
    FSelectedElementList.clear();
    UpdateEmptyHint();
}

void TMainForm::UpdateEmptyHint() {
    // The hint is shown only while no element is selected.
    if (FEmptyHint != nullptr) {
        FEmptyHint->setVisible(FSelectedElementList.empty());
    }
}

void TMainForm::ExpandShownRows() {
    // Goes through loop rows in display order. It opens those FRows marks as expanded that also
    // have visible parameter rows.
    for (std::size_t position = 0; position < FRows.LoopCount(); ++position) {
        const std::size_t loop = FRows.LoopAt(position);
        if (FRows.VisibleChildren(loop) > 0 && FRows.Expanded(loop)) {
            FTable->setExpanded(FModel->LoopIndex(loop), true);
        }
    }
}

void TMainForm::FitColumnsSoon() {
    // Requests are merged into one fit per pass of the event loop, and none run while the columns
    // are sized by hand.
    if (FFitPending || FColumnsSizedByHand) {
        return;
    }
    FFitPending = true;
    QTimer::singleShot(0, this, [this] {
        FFitPending = false;
        FitColumnsNow();
    });
}

void TMainForm::FitColumnsNow() {
    if (FColumnsSizedByHand || FRows.Empty()) {
        return;
    }
    QHeaderView* header = FTable->header();
    // The room a vertical scroll bar takes is kept free whether it is shown or not: rows that
    // come later do not push the values out of sight.
    const QScrollBar* bar = FTable->verticalScrollBar();
    // For example, a 600 px viewport with a hidden scroll bar whose hint is 17 px leaves 583 px.
    const int available =
        FTable->viewport()->width() - (bar->isVisible() ? 0 : bar->sizeHint().width());
    // Parameter names and values keep room for about 16 and 10 characters.
    const int character = FTable->fontMetrics().averageCharWidth();
    const int least = header->minimumSectionSize();
    // With an average character of 7 px, the parameter column needs max(100, 112) = 112 and the
    // value column max(100, 70) = 100.
    const TColumnLeast leastWidths{least, std::max(least, 16 * character),
                                   std::max(least, 10 * character)};
    const TColumnStart fit = FitColumns(available, leastWidths, DesignedColumns,
                                        {FTable->ContentWidth(0), FTable->ContentWidth(1)});
    // FFitting tells the sectionResized handler that these resizes are not the user's.
    FFitting = true;
    header->resizeSection(0, fit.Loop);
    header->resizeSection(1, fit.Param);
    // The values take the rest (the stretched last column does not narrow by itself).
    header->resizeSection(ValueColumn,
                          std::max(leastWidths.Value, available - fit.Loop - fit.Param));
    FFitting = false;
}

void TMainForm::UpdateSortMark() {
    QHeaderView* header = FTable->header();
    header->setSortIndicatorShown(FRows.SortState() != SS_None);
    // With no sort the indicator is hidden; otherwise column 0 shows descending only for SS_Desc.
    header->setSortIndicator(0, FRows.SortState() == SS_Desc ? Qt::DescendingOrder
                                                             : Qt::AscendingOrder);
}

std::vector<std::size_t> TMainForm::SelectedLoops() const {
    std::vector<std::size_t> loops;
    // selectedRows(0) gives one index per selected row.
    for (const QModelIndex& index : FTable->selectionModel()->selectedRows(0)) {
        if (TLoopTableModel::ChildOf(index) == TLoopRows::npos) {
            loops.push_back(FModel->LoopOf(index));
        }
    }
    return loops;
}

std::vector<std::pair<std::size_t, std::size_t>> TMainForm::SelectionInOrder() const {
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    for (const QModelIndex& index : FTable->selectionModel()->selectedRows(0)) {
        rows.emplace_back(FModel->LoopOf(index), TLoopTableModel::ChildOf(index));
    }
    return rows;
}

QString TMainForm::SelectedRowsText() const {
    auto rows = SelectionInOrder();
    std::sort(rows.begin(), rows.end(), [this](const auto& a, const auto& b) {
        const std::size_t pa = FRows.PositionOf(a.first), pb = FRows.PositionOf(b.first);
        // A loop row (npos) comes after its parameter rows by number: put it first.
        const std::size_t ca = a.second + 1, cb = b.second + 1;
        return pa != pb ? pa < pb : ca < cb;
    });
    std::vector<TCopiedRow> copied;
    for (const auto& [loop, child] : rows) {
        TCopiedRow row;
        // Each copied row gets the three column texts, and is marked as a parameter row unless its
        // child is npos.
        row.Parameter = child != TLoopRows::npos;
        for (int column = 0; column < 3; ++column) {
            row.Cells.push_back(FRows.Text(loop, child, column));
        }
        copied.push_back(std::move(row));
    }
    return QString::fromStdString(CopyText(copied));
}

// The first argument is not used. Each event is added to the list, written to the log, and then
// announced by EventAppended.
void TMainForm::NewEvent(std::int32_t, const std::string& path, TDateTime datetime,
                         const std::string& description, const TStringBytes& raw) {
    const QString line = QString::fromStdString(EventLine(path, datetime, description));
    FEvents->Append(line); // the list follows it unless the user scrolled away
    WriteEventLog(path, datetime, description, raw);
    emit EventAppended(line);
}

void TMainForm::ElementUpdated(TDeviceElement* element) {
    const auto found = FLoopOf.find(element);
    // Updates for elements outside the current selection are ignored.
    if (found != FLoopOf.end()) {
        FTrends->Record(*found->second);
        FCycle.EndReading(found->second);
        // New values may widen the columns, so a refit is queued.
        FitColumnsSoon();
    }
}

void TMainForm::ShowBox(EMessageBoxKind kind, const QString& text) {
    // Without a message service nothing is shown.
    if (FServices.ShowMessage) {
        FServices.ShowMessage(this, kind, windowTitle(), text);
    }
}

void TMainForm::RestoreDefaultLayout() {
    const std::string path = FSettings.SettingsFilePath();
    std::error_code ec;
    // The layout is reset only when the settings file exists. Otherwise an error names the path,
    // and saving is switched off.
    if (std::filesystem::exists(path, ec)) {
        if (FServices.DefaultLayout) {
            FServices.DefaultLayout(*this);
        } else {
            // Without a layout service the window is put back to its designed size, centred on its
            // screen.
            setWindowState(Qt::WindowNoState);
            resize(DesignedWidth, DesignedHeight);
            if (const QScreen* screen = this->screen()) {
                const QRect area = screen->availableGeometry();
                move(area.left() + (area.width() - width()) / 2,
                     area.top() + (area.height() - height()) / 2);
            }
        }
        FSettings.ClearAllWindowState();
        FColumnsSizedByHand = false;
        FitColumnsSoon();
        return;
    }
    const TLangContainer& main = FLanguages.Container(MainLangContainerName);
    ShowBox(MBK_Error,
            Fill(main.GetTextOrDefault("ErrorMessage_01"), QString::fromStdString(path)));
    FSettings.SetDontSave();
}

void TMainForm::OpenManual() {
    const QString path = QString::fromStdString(ChooseManualPath(
        FManualPath.toStdString(), FLanguages.ActiveLanguage(),
        [](const std::string& file) { return QFileInfo::exists(QString::fromStdString(file)); }));
    if (QFileInfo::exists(path)) {
        // Without a viewer nothing would show: say where the manual is instead.
        if (FServices.OpenDocument && !FServices.OpenDocument(path)) {
            ShowBox(MBK_Information, Fill(FTexts.GetTextOrDefault("ManualNoViewer"), path));
        }
        return;
    }
    const TLangContainer& main = FLanguages.Container(MainLangContainerName);
    ShowBox(MBK_Error, Fill(main.GetTextOrDefault("ErrorMessage_03"), path));
}

void TMainForm::SaveServiceReport() {
    // Only one report runs at a time; a cancelled file dialog returns an empty path and ends here.
    if (!FServices.SaveFileName || (FReportRun && FReportRun->Running()) || FReportProgress) {
        return;
    }
    const QString path =
        FServices.SaveFileName(this, Action("miServiceReport")->text(), "service-report.pdf",
                               QStringLiteral("PDF (*.pdf);;CSV (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    FReportRun = std::make_unique<TServiceReportRun>(FController, FSettings);
    auto* progress = new QProgressDialog(this);
    progress->setObjectName("ReportProgress");
    progress->setWindowTitle(Action("miServiceReport")->text().remove(QStringLiteral("...")));
    progress->setCancelButtonText(Text("ReportCancel"));
    // The dialog is window-modal and opens at once. It is neither closed nor reset automatically,
    // so it stays until CloseReportProgress.
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    // The 0..1 range holds until the first progress callback.
    progress->setRange(0, 1);
    progress->setValue(0);
    FReportProgress = progress;
    connect(progress, &QProgressDialog::canceled, this, [this] { CancelServiceReport(); });
    FReportRun->OnProgress = [this](std::size_t done, std::size_t total) {
        if (FReportProgress) {
            // A maximum of at least 1 keeps a zero total from making the range 0..0. For example,
            // done 3 of 10 sets value 3, maximum 10, and fills %1 and %2 with 3 and 10.
            FReportProgress->setMaximum(static_cast<int>(std::max<std::size_t>(total, 1)));
            FReportProgress->setValue(static_cast<int>(done));
            FReportProgress->setLabelText(Text("ReportReading").arg(done).arg(total));
        }
    };
    FReportRun->OnWriting = [this] {
        if (FReportProgress) {
            FReportProgress->setLabelText(Text("ReportWriting"));
            FReportProgress->setCancelButton(nullptr); // writing takes a moment, and is not cut
        }
    };
    progress->show();
    FReportRun->Start(TServiceReportRun::ReportDevicesOf(FSelectedElementList), path.toStdString(),
                      [this, path](const std::string& error) { ServiceReportDone(path, error); });
}

void TMainForm::ServiceReportDone(const QString& path, const std::string& error) {
    // The dialog closes first, whether the report failed or was saved.
    CloseReportProgress();
    if (!error.empty()) {
        ShowBox(MBK_Error,
                Fill(FTexts.GetTextOrDefault("ReportNotSaved"), QString::fromStdString(error)));
        return;
    }
    if (FServices.ShowSavedFile) {
        // The saved path is shown absolute and with native separators.
        const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        FServices.ShowSavedFile(this,
                                {windowTitle(), Fill(FTexts.GetTextOrDefault("ReportSaved"), shown),
                                 path, Text("OpenFile"), Text("OpenFolder"), Text("CannotOpen")});
    }
}

void TMainForm::CancelServiceReport() {
    if (FReportRun) {
        FReportRun->Cancel();
    }
    CloseReportProgress();
}

// The pointer is cleared before hiding, so the progress callbacks see null from then on.
// deleteLater is used because this can run from the dialog's own canceled signal.
void TMainForm::CloseReportProgress() {
    if (FReportProgress) {
        QProgressDialog* progress = FReportProgress;
        FReportProgress = nullptr;
        progress->hide();
        progress->deleteLater();
    }
}

void TMainForm::CompareVisits() {
    const std::string site =
        TServiceReportRun::SiteOf(TServiceReportRun::DevicesOf(FSelectedElementList));
    const std::string folder = SiteSnapshotFolder(SnapshotsFolder(), site);
    std::vector<TSiteSnapshot> visits;
    QString problems;
    for (const std::string& file : ListSnapshots(folder)) {
        std::string error;
        if (auto visit = ReadSnapshot(file, error)) {
            visits.push_back(std::move(*visit));
        } else {
            // Each unreadable snapshot adds one line with its error.
            problems += "\n" + QString::fromStdString(error);
        }
    }
    // With no readable snapshot, an information box lists the read errors under the no-snapshots
    // text.
    if (visits.empty()) {
        ShowBox(MBK_Information,
                QString::fromStdString(ReportText(EReportText::CompareNoSnapshots)) + problems);
        return;
    }
    auto* window = new TVisitCompareWindow(std::move(visits),
                                           ReadCompareThresholds(FSettings.SettingsFilePath()),
                                           FServices.SaveFileName, this);
    // The compare window deletes itself when closed, and read errors are shown after it opens.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    if (!problems.isEmpty()) {
        ShowBox(MBK_Warning, problems.trimmed());
    }
}

void TMainForm::About() {
    ShowBox(MBK_Information,
            Fill(FTexts.GetTextOrDefault("AboutText"), QApplication::applicationVersion()));
}

void TMainForm::RestoreLayouts() {
    if (FServices.SaveLayout) {
        // The save service is called with true before the load service is called with false.
        FServices.SaveLayout(*this, true);
    }
    if (FServices.LoadLayout) {
        FServices.LoadLayout(*this, false);
        // Setting FCentred keeps showEvent from moving a window the store placed.
        FCentred = true; // the store placed the window
    }
    // Stored widths are where the columns start; they widen to their cells as before.
    FColumnsSizedByHand = false;
}

void TMainForm::SaveLayout() {
    if (FServices.SaveLayout && !FSettings.DontSave()) {
        // Nothing is stored while saving is switched off.
        FServices.SaveLayout(*this, false);
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centring happens on the first show only. For example, a 760 x 560 window in a 1920 x 1040
    // area at 0,0 moves to 580,240.
    if (!FCentred) {
        FCentred = true;
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            move(area.left() + (area.width() - width()) / 2,
                 area.top() + (area.height() - height()) / 2);
        }
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Periodic reading stops and keeps its interval; the OnClose hook runs before the base class
    // handles the close.
    FCycle.SwitchPeriodic(false, FCycle.IntervalMs());
    if (OnClose) {
        OnClose();
    }
    QMainWindow::closeEvent(event);
}
