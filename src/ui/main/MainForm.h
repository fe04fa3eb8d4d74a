#pragma once
// TMainForm: the main window, the loop table of the elements the user picked. It reads the
// checked elements once or periodically, shows their rows with state colours, lists the
// events the devices report and logs them, and carries the settings and help menus. The
// rules live in TLoopRows and TReadingCycle; this class wires them to widgets.

#include "core/CallBackInterfaces.h"
#include "ui/main/LoopElement.h"
#include "ui/main/LoopRows.h"
#include "ui/main/MainFormServices.h"
#include "ui/main/ReadingCycle.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QSplitter;
class QToolButton;
class TDeviceController;
class TDeviceElement;
class TEventListModel;
class TEventListView;
class TIniSettings;
class TLangContainer;
class TLangDispatcher;
class TLoopTableModel;
class TLoopTableView;
class TServiceReportRun;
class TLineMonitorDock;
class TTrendDock;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The file name of the user manual in the documentation folder.
    static constexpr const char* ManualFileName = "zonari-manual.pdf";
    // Settings key of the chosen language (section MAIN).
    static constexpr const char* LanguageKey = "Language";

    // Registers the event and update listeners with the controller.
    TMainForm(TDeviceController& controller, TIniSettings& settings, TLangDispatcher& languages,
              TMainFormServices services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shows the controller's selected elements (after the zone selection window's OK).
    void ShowSelection();
    // Message 1028: empties the table and the element list; the controls stay as they are.
    void WMRESETDATA();
    // Removes the listeners and forgets the elements (the close steps, before the
    // controller is cleared).
    void RemoveListeners();
    // Runs when the window closes (the program's close steps).
    std::function<void()> OnClose;
    // Where the Russian user manual is looked for (documentation folder + file name); the
    // manual of the active language lies beside it (ManualFile.h).
    void SetManualPath(QString path) { FManualPath = std::move(path); }
    // The designed layout saved as default, then the last one loaded (at creation).
    void RestoreLayouts();
    // The window state written to the settings file (at destroy).
    void SaveLayout();

    // The controls and state, for the program's tests and its screenshots.
    TLoopRows& Rows() { return FRows; }
    TReadingCycle& Cycle() { return FCycle; }
    TLoopTableView* Table() const { return FTable; }
    TLoopTableModel* TableModel() const { return FModel; }
    TEventListModel* Events() const { return FEvents; }
    TEventListView* EventList() const { return FEventList; }
    TTrendDock* Trends() const { return FTrends; }
    TLineMonitorDock* LineMonitor() const { return FLineMonitor; }
    QPushButton* RefreshButton() const { return FRefresh; }
    QToolButton* PeriodButton() const { return FPeriodButton; }
    QSpinBox* PeriodField() const { return FPeriod; }
    QAction* Action(const QString& name) const;
    bool PeriodTimerActive() const;
    const std::vector<TDeviceElement*>& SelectedElementList() const { return FSelectedElementList; }
    // The selected rows as text, as Ctrl+C copies them.
    QString SelectedRowsText() const;

    // Listener entry points (public for the program's tests).
    void NewEvent(std::int32_t adapterId, const std::string& path, TDateTime datetime,
                  const std::string& description, const TStringBytes& raw);
    void ElementUpdated(TDeviceElement* element);

    // The texts of every control in the active language.
    void Retranslate();
    // Switches the catalogue's language, keeps it in the settings and retranslates.
    void SetLanguage(int language);

signals:
    // After every new event line.
    void EventAppended(const QString& line);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class TQtPeriodTimer;

    void BuildActions();
    void BuildMenus();
    void BuildControls();
    void BuildContextMenu();
    void ApplySettingsToMenus();
    void UpdateControls();
    void SetControlsEnabled(bool enabled);
    void RunCheckAction(QWidget* button, const std::function<void()>& action);
    std::vector<std::size_t> SelectedLoops() const;
    std::vector<std::pair<std::size_t, std::size_t>> SelectionInOrder() const;
    void ExpandShownRows();
    // Widens the loop and parameter columns to their cells (TableLook FitColumns) until the
    // user sizes one of them by hand; soon after, once, however often it is asked.
    void FitColumnsSoon();
    void FitColumnsNow();
    void UpdateSortMark();
    void ShowBox(EMessageBoxKind kind, const QString& text);
    void RestoreDefaultLayout();
    void OpenManual();
    // Asks where to save, reads every element of the shown devices and writes the report,
    // showing the reading's progress with a way to cancel it, then where the file is.
    void SaveServiceReport();
    void CompareVisits();
    void ServiceReportDone(const QString& path, const std::string& error);
    void CancelServiceReport();
    void CloseReportProgress();
    // The hint of an empty table: how to pick zones and add a line.
    void UpdateEmptyHint();
    QString Text(const char* key) const;
    void About();
    QString Caption(const char* key) const;
    QString Hint(const char* key) const;

    TDeviceController& FController;
    TIniSettings& FSettings;
    TLangDispatcher& FLanguages;
    TLangContainer& FTexts;
    TMainFormServices FServices;
    std::unique_ptr<TServiceReportRun> FReportRun;
    QPointer<QProgressDialog> FReportProgress;
    QString FManualPath;
    bool FCentred = false;

    std::vector<TDeviceElement*> FSelectedElementList;
    std::vector<std::unique_ptr<TDeviceLoopElement>> FLoopElements;
    std::unordered_map<const TDeviceElement*, TDeviceLoopElement*> FLoopOf;
    TLoopRows FRows;
    std::unique_ptr<TQtPeriodTimer> FTimer;
    TReadingCycle FCycle;
    bool FListening = false;
    bool FFitPending = false;
    bool FFitting = false;
    bool FColumnsSizedByHand = false;

    TLoopTableModel* FModel = nullptr;
    TLoopTableView* FTable = nullptr;
    QLabel* FEmptyHint = nullptr;
    TEventListModel* FEvents = nullptr;
    TEventListView* FEventList = nullptr;
    TTrendDock* FTrends = nullptr;
    TLineMonitorDock* FLineMonitor = nullptr;
    QSplitter* FSplitter = nullptr;
    QPushButton* FRefresh = nullptr;
    QToolButton* FCheckAll = nullptr;
    QToolButton* FUncheckedAll = nullptr;
    QToolButton* FCheckInvert = nullptr;
    QToolButton* FPeriodButton = nullptr;
    QToolButton* FSearchButton = nullptr;
    QToolButton* FDeviceInfoButton = nullptr;
    QSpinBox* FPeriod = nullptr;
    QMenu* FMenuFile = nullptr;
    QMenu* FMenuSelect = nullptr;
    QMenu* FMenuParams = nullptr;
    QMenu* FMenuView = nullptr;
    QMenu* FMenuLanguage = nullptr;
    QMenu* FMenuHelp = nullptr;
    QMenu* FPopup = nullptr;
    QActionGroup* FLanguageGroup = nullptr;
    std::vector<QAction*> FActions;
};
