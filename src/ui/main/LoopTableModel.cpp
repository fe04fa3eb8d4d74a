/*
 * Exposes TLoopRows to Qt views as a two-level tree of three columns and receives its change calls
 * as the rows' view. Top-level rows are loop rows at their sort position, and parameter rows hang
 * under them. An index's internal id tells which is which: 0 for a loop row, loop index + 1 for a
 * parameter row. Because a parameter row names its loop by index, a re-sort only has to move loop
 * rows, which OrderAboutToChange and OrderChanged do for persistent indexes. The constructor
 * registers the model with the rows, and the destructor unregisters it.
 */
#include "ui/main/LoopTableModel.h"

#include "ui/main/TableLook.h"

#include <QBrush>
#include <QColor>

namespace {

// internalId: 0 for a loop row, loop index + 1 for a parameter row.
constexpr quintptr LoopRowId = 0;

QColor ToQColor(TColor color) {
    // TColor's low byte is red, the next green, the next blue, e.g. 0x00FF8000 gives red 0x00,
    // green 0x80, blue 0xFF.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

TLoopTableModel::TLoopTableModel(TLoopRows& rows, QObject* parent)
    : QAbstractItemModel(parent), FRows(rows) {
    FRows.SetView(this);
}

TLoopTableModel::~TLoopTableModel() {
    FRows.SetView(nullptr);
}

void TLoopTableModel::SetHeaders(const QStringList& headers) {
    FHeaders = headers;
    // columnCount is fixed at 3, so the whole header range is announced however many headers were
    // given.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void TLoopTableModel::SetStatusIcons(QIcon ready, QIcon busy) {
    FReady = std::move(ready);
    FBusy = std::move(busy);
}

std::size_t TLoopTableModel::LoopOf(const QModelIndex& index) const {
    if (!index.isValid()) {
        return TLoopRows::npos;
    }
    if (index.internalId() == LoopRowId) {
        // A loop row's row is its position, mapped to a loop index through the current order.
        return FRows.LoopAt(static_cast<std::size_t>(index.row()));
    }
    return static_cast<std::size_t>(index.internalId() - 1);
}

std::size_t TLoopTableModel::ChildOf(const QModelIndex& index) {
    if (!index.isValid() || index.internalId() == LoopRowId) {
        return TLoopRows::npos;
    }
    // A parameter row's own row is its child number under the loop row.
    return static_cast<std::size_t>(index.row());
}

QModelIndex TLoopTableModel::LoopIndex(std::size_t loop, int column) const {
    return createIndex(static_cast<int>(FRows.PositionOf(loop)), column, LoopRowId);
}

QModelIndex TLoopTableModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= 3) {
        return {};
    }
    if (!parent.isValid()) {
        if (static_cast<std::size_t>(row) >= FRows.LoopCount()) {
            return {};
        }
        return createIndex(row, column, LoopRowId);
    }
    if (parent.internalId() != LoopRowId) {
        return {};
    }
    const std::size_t loop = FRows.LoopAt(static_cast<std::size_t>(parent.row()));
    // Parameter rows exist only up to the visible count, so an unchecked loop row has none.
    if (static_cast<std::size_t>(row) >= FRows.VisibleChildren(loop)) {
        return {};
    }
    return createIndex(row, column, static_cast<quintptr>(loop + 1));
}

QModelIndex TLoopTableModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == LoopRowId) {
        return {};
    }
    // The parent is the loop row at its current position, found from the loop index kept in the
    // id.
    return LoopIndex(static_cast<std::size_t>(child.internalId() - 1));
}

int TLoopTableModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(FRows.LoopCount());
    }
    // Only column 0 of a loop row holds children.
    if (parent.internalId() != LoopRowId || parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(FRows.VisibleChildren(LoopOf(parent)));
}

int TLoopTableModel::columnCount(const QModelIndex&) const {
    return 3;
}

bool TLoopTableModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return FRows.LoopCount() > 0;
    }
    if (parent.internalId() != LoopRowId || parent.column() != 0) {
        return false;
    }
    // An extendable row shows its button even without parameter rows.
    const std::size_t loop = LoopOf(parent);
    return FRows.VisibleChildren(loop) > 0 || FRows.HasExtendButton(loop);
}

QVariant TLoopTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const std::size_t loop = LoopOf(index);
    const std::size_t child = ChildOf(index);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(FRows.Text(loop, child, column));
    case Qt::CheckStateRole:
        if (child == TLoopRows::npos && column == 0) {
            return FRows.Checked(loop) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::DecorationRole:
        if (child == TLoopRows::npos && column == 0) {
            switch (FRows.StatusIcon(loop)) {
            case TLoopRows::SI_Ready:
                return FReady;
            case TLoopRows::SI_Busy:
                return FBusy;
            default:
                return {};
            }
        }
        return {};
    case Qt::BackgroundRole:
        // Shading goes by the loop, so parameter rows take their loop row's shade.
        return QBrush(ToQColor(FRows.Shaded(loop) ? ShadedRowColor : PlainRowColor));
    case ExtendSignRole:
        if (child != TLoopRows::npos || column != 0 || !FRows.HasExtendButton(loop)) {
            // -1 means no button; otherwise 1 for extended and 0 for not.
            return -1;
        }
        return FRows.Element(loop).extend() ? 1 : 0;
    case RowColorRole: {
        const std::size_t row = TLoopRows::ElementRow(child);
        const ILoopElement& element = FRows.Element(loop);
        // Only column 2 has a colour; the count check covers an element that shrank during a
        // reading.
        if (column != 2 || row >= element.Count()) {
            return {};
        }
        return static_cast<quint32>(element.GetColor(row));
    }
    default:
        return {};
    }
}

bool TLoopTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || ChildOf(index) != TLoopRows::npos || index.column() != 0) {
        return false;
    }
    // Any value other than Qt::Checked unchecks; UserCheck may add or remove parameter rows and
    // re-sort, and reports both back through the calls below.
    FRows.UserCheck(LoopOf(index), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TLoopTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ChildOf(index) == TLoopRows::npos && index.column() == 0) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant TLoopTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < FHeaders.size()) {
        return FHeaders[section];
    }
    return {};
}

void TLoopTableModel::RowsAboutToReset() {
    beginResetModel();
}

void TLoopTableModel::RowsReset() {
    endResetModel();
}

void TLoopTableModel::ChildrenAboutToChange(std::size_t position, std::size_t before,
                                            std::size_t after) {
    const QModelIndex parent = createIndex(static_cast<int>(position), 0, LoopRowId);
    if (after > before) {
        // Rows change at the end of the list: going from 2 to 5 inserts rows 2..4, and going from
        // 5 to 2 removes rows 2..4. SetChildren calls this only when the counts differ.
        beginInsertRows(parent, static_cast<int>(before), static_cast<int>(after) - 1);
    } else {
        beginRemoveRows(parent, static_cast<int>(after), static_cast<int>(before) - 1);
    }
}

void TLoopTableModel::ChildrenChanged(std::size_t, std::size_t before, std::size_t after) {
    if (after > before) {
        endInsertRows();
    } else {
        endRemoveRows();
    }
}

void TLoopTableModel::RowChanged(std::size_t position) {
    const QModelIndex first = createIndex(static_cast<int>(position), 0, LoopRowId);
    // Covers all three columns of the loop row, then one block for every parameter row it shows.
    emit dataChanged(first, first.siblingAtColumn(2));
    const std::size_t loop = FRows.LoopAt(position);
    const std::size_t children = FRows.VisibleChildren(loop);
    if (children > 0) {
        const auto id = static_cast<quintptr>(loop + 1);
        emit dataChanged(createIndex(0, 0, id), createIndex(static_cast<int>(children) - 1, 2, id));
    }
}

void TLoopTableModel::StatusChanged(std::size_t position) {
    const QModelIndex icon = createIndex(static_cast<int>(position), 0, LoopRowId);
    // Only the decoration role, so views refresh just the status icon.
    emit dataChanged(icon, icon, {Qt::DecorationRole});
}

void TLoopTableModel::OrderAboutToChange() {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // This runs before FOrder changes, so LoopOf still reads the old order and records each loop
    // row's loop index.
    FPersistentBefore = persistentIndexList();
    FPersistentLoops.clear();
    for (const QModelIndex& index : FPersistentBefore) {
        FPersistentLoops.push_back(index.internalId() == LoopRowId ? LoopOf(index)
                                                                   : TLoopRows::npos);
    }
}

// Each recorded loop index is mapped to its new position, keeping the column.
void TLoopTableModel::OrderChanged() {
    QModelIndexList after;
    after.reserve(FPersistentBefore.size());
    for (qsizetype i = 0; i < FPersistentBefore.size(); ++i) {
        const QModelIndex& index = FPersistentBefore[i];
        const std::size_t loop = FPersistentLoops[static_cast<std::size_t>(i)];
        // A parameter row's index names its loop by id, not by place: it stays valid.
        after.push_back(loop == TLoopRows::npos ? index : LoopIndex(loop, index.column()));
    }
    changePersistentIndexList(FPersistentBefore, after);
    FPersistentBefore.clear();
    FPersistentLoops.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
