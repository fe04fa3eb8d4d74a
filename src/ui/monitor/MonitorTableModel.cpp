/*
 * Presents TMonitorRows to Qt views without copying them. rowCount answers from FCount, the count
 * the views were last told, and data reads cells straight from the rows. Applied turns a batch
 * that removed nothing into a row insertion, and anything else into a full reset through Refill.
 */
#include "ui/monitor/MonitorTableModel.h"

#include <QBrush>
#include <QColor>

void TMonitorTableModel::SetHeaders(const QStringList& headers) {
    FHeaders = headers;
    // Every column's title may have changed.
    emit headerDataChanged(Qt::Horizontal, 0, MC_Count - 1);
}

void TMonitorTableModel::Applied(TMonitorRows::TChange change, std::size_t countBefore) {
    const int now = static_cast<int>(FRows.Count());
    // Inserting is valid only when nothing left the top and the views were in step before the
    // batch. For example, with 5 rows known, 5 before and 8 now, rows 5 to 7 are inserted.
    if (change.Removed == 0 && countBefore == static_cast<std::size_t>(FCount)) {
        if (now > FCount) {
            beginInsertRows({}, FCount, now - 1);
            FCount = now;
            endInsertRows();
        }
        return;
    }
    // Rows left the top: the views start again (the selection is kept while paused).
    Refill();
}

void TMonitorTableModel::Refill() {
    beginResetModel();
    FCount = static_cast<int>(FRows.Count());
    endResetModel();
}

int TMonitorTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : FCount;
}

int TMonitorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : MC_Count;
}

QVariant TMonitorTableModel::data(const QModelIndex& index, int role) const {
    // Both bounds are checked, so a row the views still count but the rows no longer hold gives no
    // data.
    if (!index.isValid() || index.row() >= FCount ||
        static_cast<std::size_t>(index.row()) >= FRows.Count()) {
        return {};
    }
    const TMonitorRow& row = FRows.Row(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(row.Cells[index.column()]);
    case Qt::ToolTipRole: // the text columns may cut their cells
        return index.column() == MC_Time || index.column() == MC_Command ||
                       index.column() == MC_Data
                   ? QVariant(QString::fromStdString(row.Cells[index.column()]))
                   : QVariant();
    case Qt::ForegroundRole:
        // A bad checksum turns every cell of the row red.
        return row.CrcOk ? QVariant() : QVariant(QBrush(QColor(Qt::red)));
    case Qt::TextAlignmentRole:
        // The address and latency numbers line up on the right.
        return index.column() == MC_Address || index.column() == MC_Latency
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant();
    default:
        return {};
    }
}

QVariant TMonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < FHeaders.size()) {
        return FHeaders[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
