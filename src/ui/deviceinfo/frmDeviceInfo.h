#pragma once
// TfrmDeviceInfo: the device information window. It lists every device the program knows,
// with its address, name, firmware, configuration and monitor versions and the quality of
// its line (polls, misses, checksum errors, latency, times lost; refreshed every second),
// and follows the devices found and lost while it is open. Opened modally from the main window:
//
//   TfrmDeviceInfo::Execute(mainWindow);

#include "support/IniSettings.h"
#include "ui/deviceinfo/DeviceInfoList.h"

#include <QDialog>
#include <memory>

class QTreeView;
class TDeviceController;
class TDeviceInfoModel;
class TFormState;

class TfrmDeviceInfo : public QDialog {
    Q_OBJECT
public:
    // Registers with the controller and takes the window's designed and last layouts.
    explicit TfrmDeviceInfo(QWidget* parent = nullptr,
                            TDeviceController& controller = GetDefaultController(),
                            TIniSettings& settings = TIniSettings::GetInstance());
    // Unregisters and keeps the layout (unless the settings are never to be saved again).
    ~TfrmDeviceInfo() override;

    // Lists the devices of every data source afresh.
    void Fill();
    // Made, filled and shown modally over `owner`; released when the user closes it.
    static void Execute(QWidget* owner, TDeviceController& controller = GetDefaultController(),
                        TIniSettings& settings = TIniSettings::GetInstance());

    QTreeView* DeviceList() const { return FView; }
    const TDeviceInfoList& List() const { return *FList; }
    TFormState* FormState() const { return FFormState; }

    static constexpr int DesignWidth = 762;
    static constexpr int DesignHeight = 304;
    // The header's designed height; taller when its wrapped captions need more.
    static constexpr int HeaderHeight = 35;
    static constexpr int QualityRefreshMs = 1000;

private:
    static TDeviceController& GetDefaultController();
    void KeepColumnLimits(int column, int oldSize, int newSize);
    // The header as high as its tallest wrapped caption, at least HeaderHeight.
    void FitHeaderHeight();

    std::unique_ptr<TDeviceInfoList> FList;
    TDeviceInfoModel* FModel = nullptr;
    QTreeView* FView = nullptr;
    TFormState* FFormState = nullptr;
};
