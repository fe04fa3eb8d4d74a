#pragma once
// TTrendDock: the trend pane of the main window, a dock window off by default. It keeps the
// numeric rows of every reading the window gets (TTrendStore), plots the rows selected in
// the loop table over time, one line per row with its name in the legend, and exports every
// kept row as CSV. The chart is redrawn at most twice a second, and only while the pane is
// shown.

#include "ui/main/MainFormServices.h"
#include "ui/trends/TrendStore.h"

#include <QDockWidget>
#include <QTimer>
#include <string>
#include <vector>

class ILoopElement;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QToolButton;
class QTreeView;
class QValueAxis;
class TLangContainer;
class TLangDispatcher;
class TLoopRows;
class TLoopTableModel;

class TTrendDock : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int RedrawIntervalMs = 500;
    // Points drawn per row at most (a day of samples is thinned to its lows and highs).
    static constexpr std::size_t MaxPoints = 2000;

    // Uses the services' ShowMessage and SaveFileName.
    TTrendDock(TLangDispatcher& languages, TMainFormServices services, QWidget* parent = nullptr);
    ~TTrendDock() override;

    // Follows the selection of the loop table.
    void WatchTable(const TLoopRows& rows, const TLoopTableModel& model, QTreeView& table);
    // An element's reading ended: its numeric rows are kept, stamped now.
    void Record(const ILoopElement& element);

    void Retranslate();

    TTrendStore& Store() { return FStore; }
    // The keys of the selected table rows, in the table's order.
    const std::vector<std::string>& SelectedKeys() const { return FSelected; }
    QChart* Chart() const { return FChart; }
    QToolButton* ExportButton() const { return FExport; }
    // Redraws at once (the throttle's step).
    void Redraw();
    // Asks for a file and writes the CSV there; false when cancelled or not written.
    bool ExportCsv();
    bool WriteCsv(const QString& path) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectionChanged();
    void ScheduleRedraw();
    QString Text(const char* key) const;
    // How many value labels the plot's height takes a line and a half apart (three to five),
    // and the value axis set to the kept range with no more labels than that.
    int ValueLabelRoom() const;
    void FitValueAxis();

    TLangContainer& FTexts;
    TMainFormServices FServices;
    TTrendStore FStore;
    const TLoopRows* FRows = nullptr;
    const TLoopTableModel* FModel = nullptr;
    QTreeView* FTable = nullptr;
    std::vector<std::string> FSelected;

    QTimer FThrottle;
    std::uint64_t FDrawnRevision = static_cast<std::uint64_t>(-1);
    bool FSelectionDirty = true;
    std::vector<std::string> FDrawnKeys;
    std::vector<QLineSeries*> FSeries;

    QChart* FChart = nullptr;
    QChartView* FView = nullptr;
    QDateTimeAxis* FTimeAxis = nullptr;
    QValueAxis* FValueAxis = nullptr;
    double FValueLow = 0;
    double FValueHigh = 0;
    int FValueLabels = 0;
    QToolButton* FExport = nullptr;
    QLabel* FHint = nullptr;
};
