/*
 * Fills the main window's layout and device-information services with lambdas. The three layout
 * lambdas each build a TFormState for the given window, centred on screen and kept in the
 * settings. The device-information lambda opens TfrmDeviceInfo over the main window. Controller
 * and settings are captured by reference, so both must outlive the services.
 */
#include "ui/main/MainFormWindows.h"

#include "ui/deviceinfo/frmDeviceInfo.h"
#include "ui/layout/FormState.h"
#include "ui/main/MainFormServices.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace {

// The main window, over which the device information window opens.
QWidget* MainWindow() {
    // Takes the first top-level widget named "MainForm" that is also a QMainWindow. With none, the
    // device-information window gets a null parent.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == "MainForm" && qobject_cast<QMainWindow*>(top) != nullptr) {
            return top;
        }
    }
    return nullptr;
}

} // namespace

void AddWindowServices(TMainFormServices& services, TDeviceController& controller,
                       TIniSettings& settings) {
    services.SaveLayout = [&settings](QWidget& window, bool isDefault) {
        TFormState::For(window, WP_ScreenCenter, settings).SaveState("", isDefault);
    };
    services.LoadLayout = [&settings](QWidget& window, bool isDefault) {
        TFormState::For(window, WP_ScreenCenter, settings).LoadState("", isDefault);
    };
    // ShowMessage is copied at this call, so one set later is never used. A layout error is shown
    // only if ShowMessage was set; otherwise it is swallowed.
    services.DefaultLayout = [&settings, show = services.ShowMessage](QWidget& window) {
        try {
            TFormState::For(window, WP_ScreenCenter, settings).DefaultState();
        } catch (const EWindowStateError& error) {
            if (show) {
                show(&window, MBK_Error, window.windowTitle(), QString::fromUtf8(error.what()));
            }
        }
    };
    services.OpenDeviceInfo = [&controller, &settings] {
        TfrmDeviceInfo::Execute(MainWindow(), controller, settings);
    };
}
