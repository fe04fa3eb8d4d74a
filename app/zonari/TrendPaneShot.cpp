#include "TrendPaneShot.h"

#include "ui/main/LoopTableModel.h"
#include "ui/main/LoopTableView.h"
#include "ui/main/MainForm.h"
#include "ui/trends/TrendDock.h"

#include <QApplication>
#include <QItemSelectionModel>

namespace {

// Lines enough to tell apart.
constexpr int ShownRows = 4;

} // namespace

void ShowTrendPane(TMainForm& form) {
    form.resize(1000, 940);
    TTrendDock& dock = *form.Trends();
    dock.show();
    form.resizeDocks({&dock}, {400}, Qt::Vertical);
    // The chart lays out its axes for the size it has: the pane takes its size first.
    QApplication::processEvents();
    TLoopTableModel& model = *form.TableModel();
    QItemSelectionModel& selection = *form.Table()->selectionModel();
    selection.clearSelection();
    int shown = 0;
    for (std::size_t position = 0; position < form.Rows().LoopCount() && shown < ShownRows;
         ++position) {
        const std::size_t loop = form.Rows().LoopAt(position);
        const QModelIndex parent = model.LoopIndex(loop);
        for (int child = 0; child < model.rowCount(parent) && shown < ShownRows; ++child) {
            const std::size_t row = TLoopRows::ElementRow(static_cast<std::size_t>(child));
            const std::string key = TTrendStore::KeyOf(form.Rows().Element(loop), row);
            if (dock.Store().Find(key) != TTrendStore::npos) {
                selection.select(model.index(child, 0, parent),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
                ++shown;
                break; // one row a loop: the same kind of value, on one scale
            }
        }
    }
    dock.Redraw();
}
