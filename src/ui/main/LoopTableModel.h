#pragma once
// TLoopTableModel: the loop table's rows (TLoopRows) as a Qt item model. Loop rows are the
// top level in sort order, parameter rows their children. The model follows TLoopRows
// through its view interface and signals only the rows that changed.

#include "ui/main/LoopRows.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QStringList>

class TLoopTableModel : public QAbstractItemModel, private ILoopRowsView {
    Q_OBJECT
public:
    // The element's colour of the row (a TColor), for the value column's look.
    static constexpr int RowColorRole = Qt::UserRole + 1;
    // The expand button of a loop row: -1 none, 0 the collapsed sign (extended rows
    // hidden), 1 the expanded sign (shown).
    static constexpr int ExtendSignRole = Qt::UserRole + 2;

    explicit TLoopTableModel(TLoopRows& rows, QObject* parent = nullptr);
    ~TLoopTableModel() override;

    void SetHeaders(const QStringList& headers);
    void SetStatusIcons(QIcon ready, QIcon busy);

    // Loop index of a row (a parameter row gives its loop row's); npos for an invalid index.
    std::size_t LoopOf(const QModelIndex& index) const;
    // The parameter row's number, or npos for a loop row.
    static std::size_t ChildOf(const QModelIndex& index);
    QModelIndex LoopIndex(std::size_t loop, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void RowsAboutToReset() override;
    void RowsReset() override;
    void ChildrenAboutToChange(std::size_t position, std::size_t before,
                               std::size_t after) override;
    void ChildrenChanged(std::size_t position, std::size_t before, std::size_t after) override;
    void RowChanged(std::size_t position) override;
    void StatusChanged(std::size_t position) override;
    void OrderAboutToChange() override;
    void OrderChanged() override;

    TLoopRows& FRows;
    QStringList FHeaders;
    QIcon FReady, FBusy;
    // Loop indexes of the persistent loop-row indexes while the order changes.
    QModelIndexList FPersistentBefore;
    std::vector<std::size_t> FPersistentLoops;
};
