#pragma once
// TLineMonitorDock: the line monitor of the main window, a dock window off by default. It
// lists the open lines on this computer's ports (lines behind a hub have no session here)
// and, while it is shown and a line is chosen, attaches a line monitor to that line's
// session. A timer takes the frames on the main thread into a bounded table (the last
// TMonitorRows::DefaultLimit frames), with pause (frames during the pause are counted, not
// kept), a filter by address and copy of the selected rows. The table follows the newest
// row until the user scrolls away from the end (TEndFollower).
//
// The monitor is detached when the window is hidden, when another line is chosen and
// before the window goes away. A removed line takes its session with it (the session's
// worker stops before it is freed), so the monitor is never left with a session.

#include "core/CallBackInterfaces.h"
#include "line/LineMonitor.h"
#include "ui/monitor/MonitorRows.h"

#include <QDockWidget>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class TDeviceController;
class TEndFollower;
class TLangContainer;
class TLangDispatcher;
class TMonitorTableModel;
class TRebuildRss;

class TLineMonitorDock : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int DrainIntervalMs = 100;

    TLineMonitorDock(TDeviceController& controller, TLangDispatcher& languages,
                     QWidget* parent = nullptr);
    ~TLineMonitorDock() override;

    void Retranslate();
    // Lists the open local lines again (kept choice when it is still there).
    void RefreshLines();

    // The port of the line whose session holds the monitor; 0: none.
    int AttachedPort() const { return FAttachedPort; }
    const TMonitorRows& Rows() const { return FRows; }
    QComboBox* LineBox() const { return FLine; }
    QToolButton* PauseButton() const { return FPause; }
    QLineEdit* AddressField() const { return FAddress; }
    QTableView* Table() const { return FTable; }
    TEndFollower& Follower() const { return *FFollower; }
    // Takes the frames waiting into the rows (the timer's step).
    void Drain();
    // The selected rows as tab-separated text with CR LF line ends.
    QString SelectedRowsText() const;
    void CopySelection() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LineAdded(std::int32_t adapterID, std::int32_t lineID, const std::string& path);
    void LineRemoved(std::int32_t adapterID, std::int32_t lineID, const std::string& path);
    int ChosenPort() const;
    TRebuildRss* SessionOf(int port) const;
    // Attaches to the chosen line while shown, detaches otherwise.
    void UpdateAttachment();
    void Detach();
    void FilterEdited();
    void ShowCounts();
    QString Text(const char* key) const;

    TDeviceController& FController;
    TLangContainer& FTexts;
    TLineMonitor FMonitor;
    TMonitorRows FRows;
    std::vector<TMonitorFrame> FTaken;
    QTimer FDrain;
    bool FShown = false;
    int FAttachedPort = 0;

    QComboBox* FLine = nullptr;
    QLabel* FLineLabel = nullptr;
    QLabel* FNoLines = nullptr;
    QToolButton* FPause = nullptr;
    QLabel* FAddressLabel = nullptr;
    QLineEdit* FAddress = nullptr;
    QToolButton* FCopy = nullptr;
    QToolButton* FClear = nullptr;
    QLabel* FCounts = nullptr;
    QTableView* FTable = nullptr;
    TMonitorTableModel* FModel = nullptr;
    TEndFollower* FFollower = nullptr;
};
