/*
 * Adapts TZoneTree to Qt's item model. Every valid index carries its TZoneNode as the internal
 * pointer, and the invalid index stands for the tree's root. The constructor registers the model
 * as the tree's view, so the tree's reset, insert and remove notifications become Qt's begin/end
 * calls, and its Changed and ExpandedChanged become dataChanged and ExpandRequested. Captions and
 * icons come from the node's object, and status text and icons come from ZoneStatus through the
 * two callbacks given at construction. Check clicks go back to TZoneTree::SetCheck.
 */
#include "ui/zones/ZoneTreeModel.h"

#include "core/TreeInterface.h"
#include "ui/zones/ZoneNodeLook.h"

#include <QColor>
#include <QFont>

namespace {

// Gives the name handed to the icon callback. An animation frame carries its number, so Frame 3
// becomes "STATUS_FRAME_3". data() calls this only when Icon is not ZSI_None.
std::string StatusIconName(const TZoneStatus& status) {
    switch (status.Icon) {
    case ZSI_Reconnect:
        return "STATUS_RECONNECT";
    case ZSI_Search:
        return "STATUS_SEARCH";
    case ZSI_Animation:
        return "STATUS_FRAME_" + std::to_string(status.Frame);
    case ZSI_None:
        break;
    }
    return {};
}

} // namespace

TZoneTreeModel::TZoneTreeModel(TZoneTree& tree, std::function<QIcon(const std::string&)> icon,
                               std::function<QString(const TZoneNode&)> statusText, QObject* parent)
    : QAbstractItemModel(parent), FTree(tree), FIcon(std::move(icon)),
      FStatusText(std::move(statusText)) {
    // From here on, the tree's structural changes reach Qt through this model. The destructor
    // calls SetView on FTree again, so the tree must outlive the model.
    FTree.SetView(this);
}

TZoneTreeModel::~TZoneTreeModel() {
    FTree.SetView(nullptr);
}

// The invalid index maps to the root, so index(row, col, QModelIndex()) addresses the root's
// children, the data sources.
TZoneNode* TZoneTreeModel::Node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TZoneNode*>(index.internalPointer()) : &FTree.Root();
}

// The root has no index of its own: it and any parentless node give the invalid index, which Qt
// expects as the parent of top-level rows. The row comes from node.Row(), and the caller chooses
// the column.
QModelIndex TZoneTreeModel::IndexOf(const TZoneNode& node, int column) const {
    if (&node == &FTree.Root() || node.Parent == nullptr) {
        return {};
    }
    return createIndex(static_cast<int>(node.Row()), column, const_cast<TZoneNode*>(&node));
}

QModelIndex TZoneTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TZoneNode* node = Node(parent);
    // Only columns 0 and 1 exist, matching columnCount.
    if (row < 0 || column < 0 || column > 1 || row >= static_cast<int>(node->Children.size())) {
        return {};
    }
    return createIndex(row, column, node->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex TZoneTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    // For a top-level node the parent is the root, which IndexOf turns into the invalid index.
    return IndexOf(*Node(child)->Parent);
}

int TZoneTreeModel::rowCount(const QModelIndex& parent) const {
    // Children hang only under column 0, as Qt tree views expect.
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(Node(parent)->Children.size());
}

int TZoneTreeModel::columnCount(const QModelIndex&) const {
    return 2;
}

QVariant TZoneTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const TZoneNode& node = *Node(index);
    // Every node reached through a valid index is below the root, so Object is taken as non-null
    // here.
    ITreeInterface& object = *node.Object;
    // Lost objects are checked before the column split, so both columns show italic silver.
    if (role == Qt::FontRole && object.isLost()) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role == Qt::ForegroundRole && object.isLost()) {
        return QColor(0xC0, 0xC0, 0xC0); // silver
    }
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(NodeCaption(object));
        case Qt::DecorationRole: {
            const std::string name = NodeIconName(object);
            return name.empty() ? QVariant() : QVariant(FIcon(name));
        }
        case Qt::CheckStateRole:
            return node.Check == ZC_Checked ? Qt::Checked
                   : node.Check == ZC_Mixed ? Qt::PartiallyChecked
                                            : Qt::Unchecked;
        default:
            return {};
        }
    }
    // Column 1: the status is recomputed from the node on each call. The text is asked of
    // FStatusText only when the status has text, and the icon is fetched by name only when it has
    // an icon.
    const TZoneStatus status = ZoneStatus(StatusInputOf(node));
    if (role == Qt::DisplayRole && status.Text != ZST_None) {
        return FStatusText(node);
    }
    if (role == Qt::DecorationRole && status.Icon != ZSI_None) {
        return FIcon(StatusIconName(status));
    }
    return {};
}

bool TZoneTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) {
        return false;
    }
    // A click on a mixed node checks it and all below it.
    const auto state = static_cast<Qt::CheckState>(value.toInt());
    // Any state other than Unchecked counts as checked, including a PartiallyChecked value sent by
    // the view.
    FTree.SetCheck(*Node(index), state != Qt::Unchecked);
    return true;
}

Qt::ItemFlags TZoneTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) {
        flags |= Qt::ItemIsUserCheckable; // the tree sets the parents' states itself
    }
    return flags;
}

void TZoneTreeModel::AboutToReset() {
    beginResetModel();
}

void TZoneTreeModel::Reset() {
    endResetModel();
}

// The tree announces one node at a time, so first and last row are the same. A root parent gives
// the invalid index.
void TZoneTreeModel::AboutToInsert(TZoneNode& parent, std::size_t row) {
    beginInsertRows(IndexOf(parent), static_cast<int>(row), static_cast<int>(row));
}

void TZoneTreeModel::Inserted() {
    endInsertRows();
}

void TZoneTreeModel::AboutToRemove(TZoneNode& parent, std::size_t row) {
    beginRemoveRows(IndexOf(parent), static_cast<int>(row), static_cast<int>(row));
}

void TZoneTreeModel::Removed() {
    endRemoveRows();
}

// Both columns are repainted, since the check and the status can change together.
void TZoneTreeModel::Changed(TZoneNode& node) {
    emit dataChanged(IndexOf(node, 0), IndexOf(node, 1));
}

// Carries the node's own Expanded flag; the form connects this signal to QTreeView::setExpanded.
void TZoneTreeModel::ExpandedChanged(TZoneNode& node) {
    emit ExpandRequested(IndexOf(node), node.Expanded);
}
