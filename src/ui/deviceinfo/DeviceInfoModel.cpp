#include "ui/deviceinfo/DeviceInfoModel.h"

#include "ui/deviceinfo/DeviceInfoTexts.h"

TDeviceInfoModel::TDeviceInfoModel(TDeviceInfoList& list, QObject* parent)
    : QAbstractTableModel(parent), FList(list) {
    FList.SetObserver(this);
}

TDeviceInfoModel::~TDeviceInfoModel() {
    FList.SetObserver(nullptr);
}

int TDeviceInfoModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FList.Rows().size());
}

int TDeviceInfoModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : DeviceInfoColumnCount;
}

const std::string& TDeviceInfoModel::CellText(const TDeviceListData& row, int column) {
    static const std::string empty;
    switch (column) {
    case 1:
        return row.Address;
    case 2:
        return row.Name;
    case 3:
        return row.DevVersion;
    case 4:
        return row.ConfigVer;
    case 5:
        return row.ConfigMinVer;
    case 6:
        return row.MonVersion;
    default:
        if (column >= DeviceInfoFirstQualityColumn && column < DeviceInfoColumnCount) {
            return row
                .QualityTexts[static_cast<std::size_t>(column - DeviceInfoFirstQualityColumn)];
        }
        return empty;
    }
}

QVariant TDeviceInfoModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(FList.Rows().size())) {
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() >= DeviceInfoFirstQualityColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter); // counts line up
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const TDeviceListData& row = FList.Rows()[static_cast<std::size_t>(index.row())];
    return QString::fromStdString(CellText(row, index.column()));
}

void TDeviceInfoModel::RefreshQuality() {
    if (FList.RefreshQuality() && !FList.Rows().empty()) {
        emit dataChanged(
            index(0, DeviceInfoFirstQualityColumn),
            index(static_cast<int>(FList.Rows().size()) - 1, DeviceInfoColumnCount - 1),
            {Qt::DisplayRole});
    }
}

QVariant TDeviceInfoModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return QString::fromStdString(DeviceInfoColumnCaption(section));
}

void TDeviceInfoModel::RowAboutToBeAppended(std::size_t row) {
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
}

void TDeviceInfoModel::RowAppended() {
    endInsertRows();
}

void TDeviceInfoModel::RowAboutToBeRemoved(std::size_t row) {
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
}

void TDeviceInfoModel::RowRemoved() {
    endRemoveRows();
}

void TDeviceInfoModel::AboutToBeCleared() {
    beginResetModel();
}

void TDeviceInfoModel::Cleared() {
    endResetModel();
}
