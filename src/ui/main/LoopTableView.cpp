/*
 * Styles and sizes the loop table's cells and adds the table's input handling. The delegate gives
 * each cell CellLook's bold and text colour, measures wrapped text for row heights, and shows a
 * tool tip only when the column cuts a cell's text. The view turns Space and the copy shortcut
 * into signals and reports left-button releases on a loop row's status icon. It draws a loop row's
 * expand button from the model's extend sign, not from its children. StatusIconRect and CellText
 * rebuild the same style option the delegate paints with, so their rectangles match what is on
 * screen.
 */
#include "ui/main/LoopTableView.h"

#include "ui/main/LoopTableModel.h"
#include "ui/main/TableLook.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace {

// Red comes from the low byte, green from the next and blue from the third; any higher byte is
// ignored. For example, 0x00FF0080 gives red 128, green 0 and blue 255.
QColor ToQColor(TColor color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

void TLoopCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A row without a colour gives an invalid QVariant, which is passed on as clNoColor.
    const QVariant color = index.data(TLoopTableModel::RowColorRole);
    const bool selected = option->state.testFlag(QStyle::State_Selected);
    const TCellLook look =
        CellLook(index.column(), FColorOn, selected, color.isValid() ? color.toUInt() : clNoColor);
    // An empty TextColor keeps the palette's text colour, so only the cells CellLook picks are
    // recoloured.
    if (look.Bold) {
        option->font.setBold(true);
    }
    if (look.TextColor) {
        option->palette.setColor(QPalette::Text, ToQColor(*look.TextColor));
    }
    // Without WrapText the style lays the text out on one line.
    if (FWordWrap) {
        option->features |= QStyleOptionViewItem::WrapText;
    }
}

QSize TLoopCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    int tallest = 0;
    // The text is measured at the column's width less 8 px, inside a rectangle 100000 px tall so
    // the height is not capped. The width is kept at least 1 so a very narrow column still gives a
    // valid rectangle.
    if (FWordWrap) {
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        // This is the view's column width when the widget is a QTreeView, else the option's own
        // rectangle.
        const int width = view != nullptr ? view->columnWidth(index.column()) : option.rect.width();
        QFont font = option.font;
        const QRect bounds = QFontMetrics(font).boundingRect(
            QRect(0, 0, std::max(1, width - 8), 100000), Qt::TextWordWrap,
            index.data(Qt::DisplayRole).toString());
        tallest = bounds.height();
    }
    // Without word wrap, tallest stays 0 and RowHeight alone sets the height.
    size.setHeight(RowHeight(FWordWrap, tallest));
    return size;
}

// Builds the same style option the cell is painted with, including any bold font, so the measured
// width matches the drawn text. NeedsToolTip then compares that width with the column width and
// the two margins.
QString TLoopCellDelegate::CutText(const QTreeView& view, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        return {};
    }
    QStyleOptionViewItem option;
    option.initFrom(&view);
    initStyleOption(&option, index);
    const int textWidth = QFontMetrics(option.font).horizontalAdvance(text);
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const int cellMargin = 2;
    return NeedsToolTip(index.column(), view.columnWidth(index.column()), textWidth, margin,
                        cellMargin)
               ? text
               : QString();
}

bool TLoopCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* tree = qobject_cast<QTreeView*>(view);
    // Other events, invalid indexes and views that are not QTreeViews keep the default handling.
    if (event->type() != QEvent::ToolTip || !index.isValid() || tree == nullptr) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = CutText(*tree, index);
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), text, view);
    }
    // Returning true even after hiding keeps the base class from showing the cell's own tool tip.
    // hideText removes a tool tip left over from the previous cell.
    return true;
}

// The delegate is a child of the view and is deleted with it. Rows are selected whole and never
// edited in place.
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
    // Only Space without modifiers is taken; other keys go to QTreeView, so keyboard navigation
    // keeps working.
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

int TLoopTableView::ContentWidth(int column) const {
    return std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
}

QRect TLoopTableView::StatusIconRect(const QModelIndex& index) const {
    // Only top-level rows in column 0 that have a decoration carry a status icon.
    if (!index.isValid() || index.column() != 0 || index.parent().isValid() ||
        index.data(Qt::DecorationRole).isNull()) {
        return {};
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    FDelegate->initStyleOption(&option, index);
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

TLoopTableView::TCellText TLoopTableView::CellText(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    FDelegate->initStyleOption(&option, index);
    return {style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this),
            QFontMetrics(option.font).horizontalAdvance(option.text)};
}

void TLoopTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // The signal comes before the base handling, which still runs so the selection follows the
    // click.
    if (event->button() == Qt::LeftButton && StatusIconRect(index).contains(at)) {
        emit StatusIconClicked(index);
    }
    QTreeView::mouseReleaseEvent(event);
}

void TLoopTableView::drawBranches(QPainter* painter, const QRect& rect,
                                  const QModelIndex& index) const {
    if (index.parent().isValid()) {
        QTreeView::drawBranches(painter, rect, index);
        return;
    }
    const int sign = index.siblingAtColumn(0).data(TLoopTableModel::ExtendSignRole).toInt();
    // A negative sign means no button; 1 draws the open state and 0 the closed one.
    if (sign < 0) {
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    // The button is drawn in the rightmost indentation-wide strip of the branch area.
    option.rect = QRect(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    option.state = QStyle::State_Item | QStyle::State_Children;
    if (sign > 0) {
        option.state |= QStyle::State_Open;
    }
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, this);
}
