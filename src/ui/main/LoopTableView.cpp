#include "ui/main/LoopTableView.h"

#include "ui/main/LoopTableModel.h"
#include "ui/main/TableLook.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace {

QColor ToQColor(TColor color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

void TLoopCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant color = index.data(TLoopTableModel::RowColorRole);
    const bool selected = option->state.testFlag(QStyle::State_Selected);
    const TCellLook look =
        CellLook(index.column(), FColorOn, selected, color.isValid() ? color.toUInt() : clNoColor);
    if (look.Bold) {
        option->font.setBold(true);
    }
    if (look.TextColor) {
        option->palette.setColor(QPalette::Text, ToQColor(*look.TextColor));
    }
    if (FWordWrap) {
        option->features |= QStyleOptionViewItem::WrapText;
    }
}

QSize TLoopCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    int tallest = 0;
    if (FWordWrap) {
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        const int width = view != nullptr ? view->columnWidth(index.column()) : option.rect.width();
        QFont font = option.font;
        const QRect bounds = QFontMetrics(font).boundingRect(
            QRect(0, 0, std::max(1, width - 8), 100000), Qt::TextWordWrap,
            index.data(Qt::DisplayRole).toString());
        tallest = bounds.height();
    }
    size.setHeight(RowHeight(FWordWrap, tallest));
    return size;
}

bool TLoopCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const auto* tree = qobject_cast<QTreeView*>(view);
    const int columnWidth =
        tree != nullptr ? tree->columnWidth(index.column()) : option.rect.width();
    const int textWidth = option.fontMetrics.horizontalAdvance(text);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    if (!text.isEmpty() && NeedsToolTip(index.column(), columnWidth, textWidth, margin, 2)) {
        QToolTip::showText(event->globalPos(), text, view);
    } else {
        QToolTip::hideText();
    }
    return true;
}

TLoopTableView::TLoopTableView(QWidget* parent)
    : QTreeView(parent), FDelegate(new TLoopCellDelegate(this)) {
    setItemDelegate(FDelegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    // Rows of one height until word wrap asks otherwise: the view then finds a row's place
    // without measuring the rows above it.
    setUniformRowHeights(true);
    header()->setSectionsClickable(true);
    header()->setFixedHeight(DefaultRowHeight);
}

void TLoopTableView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit SpacePressed();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        emit CopyPressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TLoopTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == 0 && !index.parent().isValid() &&
        event->button() == Qt::LeftButton) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        option.features |=
            QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator;
        option.decorationSize = iconSize().isValid() ? iconSize() : QSize(16, 16);
        FDelegate->initStyleOption(&option, index);
        const QRect icon =
            style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
        if (!index.data(Qt::DecorationRole).isNull() &&
            icon.contains(event->position().toPoint())) {
            emit StatusIconClicked(index);
        }
    }
    QTreeView::mouseReleaseEvent(event);
}
