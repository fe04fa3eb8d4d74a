#pragma once
// The Qt table model over the device information rows: one row per device, the columns of
// the window, following the list row by row as devices are found and lost.

#include "ui/deviceinfo/DeviceInfoList.h"

#include <QAbstractTableModel>

class TDeviceInfoModel : public QAbstractTableModel, private IDeviceInfoObserver {
    Q_OBJECT
public:
    TDeviceInfoModel(TDeviceInfoList& list, QObject* parent = nullptr);
    ~TDeviceInfoModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Takes the line-quality counters afresh and repaints their columns when they changed.
    void RefreshQuality();

    // The text of a cell of a row, by column.
    static const std::string& CellText(const TDeviceListData& row, int column);

private:
    void RowAboutToBeAppended(std::size_t row) override;
    void RowAppended() override;
    void RowAboutToBeRemoved(std::size_t row) override;
    void RowRemoved() override;
    void AboutToBeCleared() override;
    void Cleared() override;

    TDeviceInfoList& FList;
};
