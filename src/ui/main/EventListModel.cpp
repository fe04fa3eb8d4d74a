/*
 * Backs the event list with a vector of lines. Append adds one row at the end between Qt's insert
 * notifications, and data returns that line for the display and tool tip roles.
 */
#include "ui/main/EventListModel.h"

void TEventListModel::Append(const QString& line) {
    const int row = static_cast<int>(FLines.size());
    beginInsertRows({}, row, row);
    FLines.push_back(line);
    endInsertRows();
}

int TEventListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FLines.size());
}

QVariant TEventListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return FLines[static_cast<std::size_t>(index.row())];
}
