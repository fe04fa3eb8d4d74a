#pragma once
// The table of the line monitor window over TMonitorRows: one row per frame shown, the
// columns of EMonitorColumn; answers with a bad checksum in red; time, command and data whole
// in their tool tips.

#include "ui/monitor/MonitorRows.h"

#include <QAbstractTableModel>
#include <QStringList>

class TMonitorTableModel : public QAbstractTableModel {
public:
    explicit TMonitorTableModel(const TMonitorRows& rows, QObject* parent = nullptr)
        : QAbstractTableModel(parent), FRows(rows) {}

    void SetHeaders(const QStringList& headers);
    // The rows changed by a batch (`change`) or as a whole (Refill).
    void Applied(TMonitorRows::TChange change, std::size_t countBefore);
    void Refill();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TMonitorRows& FRows;
    QStringList FHeaders;
    int FCount = 0; // rows as the views know them
};
