/*
 * Builds the line monitor dock and runs its attach and drain cycle. The controller's line
 * listeners and the dock's show and hide events call RefreshLines or UpdateAttachment, which hand
 * FMonitor to the chosen local line's session only while the dock is shown. While attached, a 100
 * ms timer calls Drain, which moves the frames waiting in FMonitor into FRows and tells the table
 * model and the end follower what changed. FRows, FModel and FAttachedPort are shared state, and
 * each change to FRows is followed by Refill or Applied so that the views never count rows that
 * FRows no longer holds.
 */
#include "ui/monitor/LineMonitorDock.h"

#include "core/DeviceController.h"
#include "core/ItemNotFound.h"
#include "line/RebuildRss.h"
#include "local/LocalDataSource.h"
#include "local/LocalRSSessionLine.h"
#include "support/LangContainer.h"
#include "ui/follow/EndFollower.h"
#include "ui/monitor/MonitorTableModel.h"
#include "ui/monitor/MonitorTexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Tags of the controller listeners of this window.
constexpr std::uintptr_t AddLineTag = 1;
// The destructor removes each listener by passing this and its tag again with no callback, so the
// two tags must stay distinct.
constexpr std::uintptr_t RemoveLineTag = 2;

// The local data source (id 0); nullptr while there is none.
TLocalDataSource* LocalSource(TDeviceController& controller) {
    try {
        // Both cases give nullptr, so callers only test for null: adapter 0 missing, where the
        // lookup throws EItemNotFound, and adapter 0 of another type, where the cast fails.
        return dynamic_cast<TLocalDataSource*>(controller.AdapterByID(0));
    } catch (const EItemNotFound&) {
        return nullptr;
    }
}
} // namespace

TLineMonitorDock::TLineMonitorDock(TDeviceController& controller, TLangDispatcher& languages,
                                   QWidget* parent)
    : QDockWidget(parent), FController(controller), FTexts(MonitorLang(languages)) {
    setObjectName("LineMonitorDock");
    toggleViewAction()->setObjectName("ViewLineMonitor");

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    FLineLabel = new QLabel(body);
    bar->addWidget(FLineLabel);
    FLine = new QComboBox(body);
    FLine->setObjectName("MonitorLine");
    FLine->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(FLine);
    FNoLines = new QLabel(body);
    FNoLines->setObjectName("MonitorNoLines");
    bar->addWidget(FNoLines);
    FPause = new QToolButton(body);
    FPause->setObjectName("MonitorPause");
    FPause->setCheckable(true);
    FPause->setIcon(QIcon::fromTheme("media-playback-pause"));
    FPause->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FPause->setAutoRaise(true);
    bar->addWidget(FPause);
    FAddressLabel = new QLabel(body);
    bar->addWidget(FAddressLabel);
    FAddress = new QLineEdit(body);
    FAddress->setObjectName("MonitorAddress");
    // Only 0 to 255 can be typed, but an empty field is still allowed, and FilterEdited reads it
    // as no filter.
    FAddress->setValidator(new QIntValidator(0, 255, FAddress));
    // The field is wide enough for four zeros plus 16 pixels, one digit more than the largest
    // address needs.
    FAddress->setMaximumWidth(FAddress->fontMetrics().horizontalAdvance("0000") + 16);
    bar->addWidget(FAddress);
    FCopy = new QToolButton(body);
    FCopy->setObjectName("MonitorCopy");
    FCopy->setIcon(QIcon::fromTheme("edit-copy"));
    FCopy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FCopy->setAutoRaise(true);
    bar->addWidget(FCopy);
    FClear = new QToolButton(body);
    FClear->setObjectName("MonitorClear");
    FClear->setIcon(QIcon::fromTheme("edit-clear"));
    FClear->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FClear->setAutoRaise(true);
    bar->addWidget(FClear);
    FCounts = new QLabel(body);
    FCounts->setObjectName("MonitorCounts");
    // Stretch 1 gives the counts label the rest of the bar, so the buttons keep their own widths.
    bar->addWidget(FCounts, 1);
    layout->addLayout(bar);

    // The model reads FRows by reference and keeps its own row count, so every change to the rows
    // shown must be followed by FModel->Refill or FModel->Applied.
    FModel = new TMonitorTableModel(FRows, this);
    FTable = new QTableView(body);
    FTable->setObjectName("MonitorTable");
    FTable->setModel(FModel);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTable->setWordWrap(false);
    FTable->verticalHeader()->hide();
    // Each row is as tall as one text line plus 4 pixels.
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 4);
    FTable->horizontalHeader()->setStretchLastSection(false);
    // Only the data column stretches. Retranslate sizes the other columns to their widest cells
    // once the titles and words are known.
    FTable->horizontalHeader()->setSectionResizeMode(MC_Data, QHeaderView::Stretch);
    FTable->setMinimumHeight(120);
    layout->addWidget(FTable, 1);
    // A window made smaller than the pane's controls need scrolls them into sight rather
    // than cutting them off.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("MonitorScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    setWidget(scroll);
    FFollower = new TEndFollower(*FTable);

    // Ctrl+C in the table copies like the button.
    auto* copy = new QAction(FTable);
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut limits the action to the table while it has focus, so Ctrl+C elsewhere in the
    // window is left to the focused widget.
    copy->setShortcutContext(Qt::WidgetShortcut);
    FTable->addAction(copy);
    QObject::connect(copy, &QAction::triggered, this, [this] { CopySelection(); });

    // The rows belong to the line they came from, so a new choice empties them before attaching to
    // the new line's session. RefreshLines blocks this signal and does the same work itself.
    QObject::connect(FLine, &QComboBox::currentIndexChanged, this, [this] {
        FRows.Clear();
        FModel->Refill();
        UpdateAttachment();
        ShowCounts();
    });
    QObject::connect(FPause, &QToolButton::toggled, this, [this](bool paused) {
        Drain(); // what came before the pause is still shown
        // On resume, the Drain above runs while the rows are still paused, so the frames taken
        // during the pause are counted as skipped rather than shown.
        FRows.SetPaused(paused);
    });
    QObject::connect(FAddress, &QLineEdit::textChanged, this, [this] { FilterEdited(); });
    QObject::connect(FCopy, &QToolButton::clicked, this, [this] { CopySelection(); });
    QObject::connect(FClear, &QToolButton::clicked, this, [this] {
        FRows.Clear();
        FModel->Refill();
        ShowCounts();
    });

    // Only UpdateAttachment starts the timer, once a session holds FMonitor. Detach and
    // LineRemoved stop it.
    FDrain.setInterval(DrainIntervalMs);
    QObject::connect(&FDrain, &QTimer::timeout, this, [this] { Drain(); });

    // The lambdas call into this dock, so the destructor removes both listeners before it does
    // anything else.
    FController.AddAddLineListener(TOnLineUpdateEvent(
        this, AddLineTag,
        [this](std::int32_t a, std::int32_t l, const std::string& p) { LineAdded(a, l, p); }));
    FController.AddRemoveLineListener(TOnLineUpdateEvent(
        this, RemoveLineTag,
        [this](std::int32_t a, std::int32_t l, const std::string& p) { LineRemoved(a, l, p); }));
    // Retranslate needs FModel and FFollower, which are made above. RefreshLines runs while FShown
    // is still false, so it lists the lines but attaches nothing until showEvent.
    Retranslate();
    RefreshLines();
}

TLineMonitorDock::~TLineMonitorDock() {
    FController.RemoveAddLineListener(TOnLineUpdateEvent(this, AddLineTag, nullptr));
    FController.RemoveRemoveLineListener(TOnLineUpdateEvent(this, RemoveLineTag, nullptr));
    // Detach clears the session's pointer to FMonitor while FMonitor still exists, and then takes
    // the frames it still holds.
    Detach();
}

QString TLineMonitorDock::Text(const char* key) const {
    // A key missing from the container gives its default text instead of failing.
    return QString::fromStdString(FTexts.GetTextOrDefault(key));
}

void TLineMonitorDock::Retranslate() {
    setWindowTitle(QString::fromStdString(FTexts.Caption(MonitorDockContainerName)));
    FLineLabel->setText(Text("LineLabel"));
    FNoLines->setText(Text("NoLines"));
    FPause->setText(QString::fromStdString(FTexts.Caption("Pause")));
    FPause->setToolTip(QString::fromStdString(FTexts.Hint("Pause")));
    FAddressLabel->setText(Text("AddressLabel"));
    FAddress->setToolTip(QString::fromStdString(FTexts.Hint("Address")));
    FCopy->setText(QString::fromStdString(FTexts.Caption("Copy")));
    FCopy->setToolTip(QString::fromStdString(FTexts.Hint("Copy")));
    FClear->setText(QString::fromStdString(FTexts.Caption("Clear")));
    FFollower->SetTexts(Text("TablePaused"), QString::fromStdString(FTexts.Hint("TablePaused")));
    FModel->SetHeaders({Text("ColumnTime"), Text("ColumnDir"), Text("ColumnAddress"),
                        Text("ColumnCommand"), Text("ColumnData"), Text("ColumnCrc"),
                        Text("ColumnLatency")});
    // The cell words feed both the column widths below and the rows built from now on. Rows
    // already kept keep their old words.
    TMonitorWords words;
    words.Scrambled = FTexts.GetTextOrDefault("Scrambled");
    words.Short = FTexts.GetTextOrDefault("Short");
    words.CrcOk = FTexts.GetTextOrDefault("CrcOk");
    words.CrcBad = FTexts.GetTextOrDefault("CrcBad");
    // Every column but the data, which takes the rest, shows its widest cell whole.
    const TMonitorRow widest = TMonitorRows::WidestCells(words);
    QHeaderView* header = FTable->horizontalHeader();
    const QFontMetrics metrics(FTable->font());
    // The cell padding is twice the style's focus-frame margin plus 8 pixels.
    const int margin = 2 * FTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    for (int column = 0; column < MC_Count; ++column) {
        if (column != MC_Data) {
            const QString cell = QString::fromStdString(widest.Cells[column]);
            // A column is never narrower than its title's size hint or its widest cell. For
            // example, a title hint of 60 pixels over a widest cell of 40 pixels plus margin
            // leaves the column at 60.
            header->resizeSection(column, std::max(header->sectionSizeHint(column),
                                                   metrics.horizontalAdvance(cell) + margin));
        }
    }
    FRows.SetWords(std::move(words)); // rows from now on
    ShowCounts();
}

void TLineMonitorDock::RefreshLines() {
    // The port is read before the box is cleared, so the same port can be chosen again.
    const int chosen = ChosenPort();
    std::vector<int> ports;
    // Only the open serial lines among the local source's children are listed. Children of other
    // kinds are skipped.
    if (TLocalDataSource* local = LocalSource(FController)) {
        for (const auto& child : local->Childs()) {
            const auto* line = dynamic_cast<const TLocalRSSessionLine*>(child.get());
            if (line != nullptr && line->IsOpen()) {
                ports.push_back(static_cast<int>(line->PortNumber()));
            }
        }
    }
    {
        // Clearing and refilling the box would fire currentIndexChanged, which empties the rows.
        // With the signal blocked, the choice is settled once below.
        const QSignalBlocker block(FLine);
        FLine->clear();
        for (int port : ports) {
            FLine->addItem(QString("COM%1").arg(port), port);
        }
        const int keep = FLine->findData(chosen);
        // The box keeps the old port if it is still listed, otherwise takes the first line,
        // otherwise -1 for none. For example, with COM3 chosen and only COM1 and COM5 now open,
        // COM1 is chosen.
        FLine->setCurrentIndex(keep >= 0 ? keep : (ports.empty() ? -1 : 0));
    }
    FLine->setEnabled(!ports.empty());
    FNoLines->setVisible(ports.empty());
    // The blocked signal did not clear the rows, so they are cleared here, and only when the port
    // really changed (3 to 1 in the example above).
    if (ChosenPort() != chosen) {
        FRows.Clear();
        FModel->Refill();
    }
    UpdateAttachment();
    ShowCounts();
}

void TLineMonitorDock::LineAdded(std::int32_t adapterID, std::int32_t, const std::string&) {
    // Only lines of adapter 0, the local source, are ever listed, so notices about other adapters
    // are ignored.
    if (adapterID == 0) {
        // The list is made once the controller's notification has returned.
        QTimer::singleShot(0, this, [this] { RefreshLines(); });
    }
}

void TLineMonitorDock::LineRemoved(std::int32_t adapterID, std::int32_t lineID,
                                   const std::string&) {
    if (adapterID != 0) {
        return;
    }
    // The removed line's id is compared with the attached port number.
    if (lineID == FAttachedPort) {
        // The session went with the line: there is nothing left to detach from.
        FDrain.stop();
        // With FAttachedPort at 0, any Detach that the later RefreshLines reaches does nothing, so
        // the gone session is not looked up. Drain still takes the frames FMonitor already holds.
        FAttachedPort = 0;
        Drain();
    }
    // The refresh is deferred, as in LineAdded.
    QTimer::singleShot(0, this, [this] { RefreshLines(); });
}

int TLineMonitorDock::ChosenPort() const {
    // The box gives 0 when it has no current item, the same value FAttachedPort uses for no
    // attachment.
    return FLine->currentIndex() >= 0 ? FLine->currentData().toInt() : 0;
}

TRebuildRss* TLineMonitorDock::SessionOf(int port) const {
    TLocalDataSource* local = LocalSource(FController);
    // A port of 0 or below, or no local source, gives no session without any lookup.
    const TLocalRSSessionLine* line = local != nullptr && port > 0
                                          ? local->LineByPort(static_cast<std::uint32_t>(port))
                                          : nullptr;
    return line != nullptr ? line->Session() : nullptr;
}

void TLineMonitorDock::UpdateAttachment() {
    // While the dock is hidden the wanted port is 0, so hiding detaches and showing again
    // reattaches to the chosen line.
    const int wanted = FShown ? ChosenPort() : 0;
    // Repeated RefreshLines calls keep an existing attachment instead of detaching and
    // reattaching.
    if (wanted == FAttachedPort) {
        return;
    }
    Detach();
    TRebuildRss* session = wanted > 0 ? SessionOf(wanted) : nullptr;
    // A chosen line with no session leaves the dock detached with the timer stopped. Nothing tries
    // again until the next RefreshLines or the next choice.
    if (session == nullptr) {
        return;
    }
    session->SetMonitor(&FMonitor);
    FAttachedPort = wanted;
    FDrain.start();
}

void TLineMonitorDock::Detach() {
    if (FAttachedPort == 0) {
        return;
    }
    // The line may already be gone, but FAttachedPort and the timer are reset either way.
    if (TRebuildRss* session = SessionOf(FAttachedPort)) {
        session->SetMonitor(nullptr);
    }
    FAttachedPort = 0;
    FDrain.stop();
    Drain(); // the frames taken before the detach
}

void TLineMonitorDock::Drain() {
    // FTaken is reused across ticks and cleared first, so only what Take puts in this time is
    // appended to the rows.
    FTaken.clear();
    FMonitor.Take(FTaken);
    if (FTaken.empty()) {
        return;
    }
    // The count before Append lets the model tell whether its views were in step before this
    // batch.
    const std::size_t before = FRows.Count();
    const TMonitorRows::TChange change = FRows.Append(FTaken);
    FModel->Applied(change, before);
    // The follower is told how many rows were added at the end.
    FFollower->Added(change.Added);
    ShowCounts();
}

void TLineMonitorDock::FilterEdited() {
    bool ok = false;
    // toInt fails on an empty field, which turns the filter off. For example, "17" shows address
    // 17 only, and "" shows every address.
    const int address = FAddress->text().toInt(&ok);
    FRows.SetFilter(ok ? std::optional<int>(address) : std::nullopt);
    // SetFilter rebuilt the list of shown rows, so the views start again.
    FModel->Refill();
}

void TLineMonitorDock::ShowCounts() {
    FCounts->setText(
        Text("Counts").arg(FRows.Seen()).arg(FRows.SkippedWhilePaused()).arg(FMonitor.Dropped()));
}

QString TLineMonitorDock::SelectedRowsText() const {
    std::vector<std::size_t> shown;
    // View rows are positions among the rows shown. CopyText sorts them and drops duplicates and
    // positions out of range.
    for (const QModelIndex& index : FTable->selectionModel()->selectedRows()) {
        shown.push_back(static_cast<std::size_t>(index.row()));
    }
    return QString::fromStdString(FRows.CopyText(std::move(shown)));
}

void TLineMonitorDock::CopySelection() const {
    QApplication::clipboard()->setText(SelectedRowsText());
}

void TLineMonitorDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    FShown = true;
    // FShown is set first so that RefreshLines both lists the lines and attaches.
    RefreshLines();
}

void TLineMonitorDock::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    FShown = false;
    // With FShown false, UpdateAttachment detaches, which also stops the timer.
    UpdateAttachment();
}
