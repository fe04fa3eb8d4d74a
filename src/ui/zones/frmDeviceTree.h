#pragma once
// TDeviceTreeForm: the zone selection window. Every data source, line, device and element
// as one tree with tri-state checks; fast search and element reading started from the
// status column; lines and hubs added, edited and deleted through the dialogs the program
// gives; the line set saved and loaded; OK hands the ticked elements to the controller's
// selected list. The rules live in TZoneTree; this class wires them to widgets and to the
// controller's notifications.

#include "core/CallBackInterfaces.h"
#include "ui/zones/DeviceTreeFormServices.h"
#include "ui/zones/ZoneTree.h"

#include <QDialog>
#include <QIcon>
#include <map>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;
class QTreeView;
class TDeviceController;
class TFormState;
class TIniSettings;
class TLangContainer;
class TLangDispatcher;
class THubDataSource;
class TZoneTreeModel;

class TDeviceTreeForm : public QDialog {
    Q_OBJECT
public:
    // Builds the tree and registers the listeners with the controller.
    // Its layout is kept in `settings` under "TDeviceTreeForm".
    TDeviceTreeForm(TDeviceController& controller, TLangDispatcher& languages,
                    TIniSettings& settings, TDeviceTreeFormServices services,
                    QWidget* parent = nullptr);
    ~TDeviceTreeForm() override;

    // Clears and builds the tree from the controller's display list.
    void BuildTree();
    // "Выбрать отмеченные устройства": the ticked elements become the selected list.
    void AddSelected();
    void SaveConfig();
    void LoadConfig();

    // The controls and state, for the program's tests and its screenshots.
    TZoneTree& Tree() { return FTree; }
    TZoneTreeModel* Model() const { return FModel; }
    QTreeView* View() const { return FView; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    QAction* Action(const QString& name) const;
    // Column 1's action of the node, as a click on its status icon runs it; false when
    // the node offers none.
    bool RunStatusAction(TZoneNode& node);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildControls();
    void Retranslate();
    void RegisterListeners();
    void RemoveListeners();
    void ApplyExpansion(const TZoneNode& node);
    void ResetMainWindow();
    QString BoxTitle(const char* menuItem) const;
    QString Caption(const char* key) const;
    QString Text(const char* key) const;
    QString StatusText(const TZoneNode& node) const;
    QIcon Icon(const std::string& name);
    bool OverStatusIcon(const QPoint& viewportPos, TZoneNode** node) const;

    // Listener entry points.
    void DeviceFound(std::int32_t, std::int32_t deviceId, std::int32_t, const std::string&,
                     const std::string& path);
    void DeviceLost(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                    const std::string& path);
    void LineAdded(std::int32_t, std::int32_t lineId, const std::string& path);
    void LineRemoved(std::int32_t, std::int32_t, const std::string& path);
    void SourceRemoved(std::int32_t, const std::string& path);
    void SearchProgress(std::int32_t, std::int32_t, std::uint8_t address, const std::string& path);
    void ElementRead(TDeviceElement* element);
    void SourceError(std::int32_t sourceId, std::int32_t errorId, const std::string& text);
    // A lost hub is tried at once; a certificate it was refused for is asked about first.
    void ReconnectHub(THubDataSource& hub);
    // The trust question for the certificate the hub was refused for; true when trusted.
    bool TrustRefusedCertificate(THubDataSource& hub);

    TDeviceController& FController;
    TLangContainer& FTexts;
    TLangContainer& FHubTexts; // the hub dialog's: the trust question, the login refusal
    TDeviceTreeFormServices FServices;
    TZoneTree FTree;
    bool FListening = false;
    TFormState* FFormState = nullptr;
    std::map<std::string, QIcon> FIcons;

    TZoneTreeModel* FModel = nullptr;
    QTreeView* FView = nullptr;
    QMenuBar* FMenuBar = nullptr;
    QMenu* FFileMenu = nullptr;
    QMenu* FLinesMenu = nullptr;
    QMenu* FComMenu = nullptr;
    QMenu* FHubMenu = nullptr;
    QMenu* FComDrop = nullptr;
    QMenu* FHubDrop = nullptr;
    QMenu* FPopup = nullptr;
    QToolButton* FDeviceAdd = nullptr;
    QToolButton* FLines = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    std::vector<QAction*> FActions;
};
