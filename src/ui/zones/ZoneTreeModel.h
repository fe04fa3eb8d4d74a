#pragma once
// TZoneTreeModel: the Qt item model over TZoneTree. Column 0 shows the node's icon,
// "[path] name" and its tri-state check; column 1 its status text and icon. Lost objects
// are italic and silver. Every change of the tree reaches the view as the signal for only
// the nodes it touched.

#include "ui/zones/ZoneTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <map>
#include <string>

class TZoneTreeModel : public QAbstractItemModel, private IZoneTreeView {
    Q_OBJECT
public:
    // `icon` gives the picture of an icon name (main column and status icons), `statusText`
    // the text of column 1.
    TZoneTreeModel(TZoneTree& tree, std::function<QIcon(const std::string&)> icon,
                   std::function<QString(const TZoneNode&)> statusText, QObject* parent = nullptr);
    ~TZoneTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TZoneNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const TZoneNode& node, int column = 0) const;

signals:
    // The tree wants the node shown expanded or collapsed.
    void ExpandRequested(const QModelIndex& index, bool expanded);

private:
    void AboutToReset() override;
    void Reset() override;
    void AboutToInsert(TZoneNode& parent, std::size_t row) override;
    void Inserted() override;
    void AboutToRemove(TZoneNode& parent, std::size_t row) override;
    void Removed() override;
    void Changed(TZoneNode& node) override;
    void ExpandedChanged(TZoneNode& node) override;

    TZoneTree& FTree;
    std::function<QIcon(const std::string&)> FIcon;
    std::function<QString(const TZoneNode&)> FStatusText;
};
