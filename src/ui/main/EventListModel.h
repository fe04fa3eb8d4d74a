#pragma once
// The event lines under the loop table: appended at the end in constant time, so that a
// list of a hundred thousand lines takes the next one as fast as the first.

#include <QAbstractListModel>
#include <QString>
#include <vector>

class TEventListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void Append(const QString& line);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const QString& Line(int row) const { return FLines[static_cast<std::size_t>(row)]; }

private:
    std::vector<QString> FLines;
};
