#pragma once
// The loop table's tree view: Space and Ctrl+C go to the window, a click on a loop row's
// status icon is reported, and cells draw their values in the element's colour when the
// window asks for it (bold, never in selected rows), with tool tips only for cut texts and
// row heights that follow word wrap.

#include <QStyledItemDelegate>
#include <QTreeView>

class TLoopCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool FColorOn = false;
    bool FWordWrap = false;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cell's text when the column cuts it (its tool tip), else empty.
    QString CutText(const QTreeView& view, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Public: the view asks it where the status icon of a cell lies.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class TLoopTableView : public QTreeView {
    Q_OBJECT
public:
    explicit TLoopTableView(QWidget* parent = nullptr);

    TLoopCellDelegate* CellDelegate() const { return FDelegate; }
    // The width the column needs for its header and the cells of the rows laid out.
    int ContentWidth(int column) const;
    // Where a loop row's status icon is drawn (empty for a row without one).
    QRect StatusIconRect(const QModelIndex& index) const;
    // Where a cell's text is drawn (viewport coordinates, its margins included) and how wide
    // the whole text is in the cell's font.
    struct TCellText {
        QRect Rect;
        int Width = 0;
    };
    TCellText CellText(const QModelIndex& index) const;

signals:
    void SpacePressed();
    void CopyPressed();
    void StatusIconClicked(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A loop row's button shows its element's extended rows, not whether its parameter
    // rows are open: only extendable rows have one.
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

private:
    TLoopCellDelegate* FDelegate;
};
