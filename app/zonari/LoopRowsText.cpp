#include "LoopRowsText.h"

#include "ui/main/LoopTableModel.h"
#include "ui/main/LoopTableView.h"
#include "ui/main/MainForm.h"

#include <QTextStream>

QString LoopRowsText(const TMainForm& form) {
    const TLoopTableView& table = *form.Table();
    const TLoopTableModel& model = *form.TableModel();
    const QRect sight = table.viewport()->rect();
    QString text;
    QTextStream out(&text);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex title = model.index(row, 0);
        const TLoopTableView::TCellText cell = table.CellText(title);
        if (cell.Rect.isEmpty() || !sight.contains(cell.Rect)) {
            continue;
        }
        const QPoint at = table.viewport()->mapTo(&form, cell.Rect.topLeft());
        out << at.x() << ' ' << at.y() << ' ' << cell.Rect.width() << ' ' << cell.Rect.height()
            << ' ' << cell.Width << ' ' << title.data().toString() << '\n';
    }
    return text;
}
