#include "ZoneSelection.h"

#include "ui/hubdialogs/HubDialogHooks.h"
#include "ui/linedialogs/LineDialogHooks.h"
#include "ui/main/MainForm.h"
#include "ui/zones/DeviceTreeFormServices.h"
#include "ui/zones/frmDeviceTree.h"

std::function<bool(QWidget*)> ZoneSelectionHook(TDeviceController& controller,
                                                TLangDispatcher& languages, TIniSettings& settings,
                                                std::function<void()> picked) {
    return [&controller, &languages, &settings, picked = std::move(picked)](QWidget* mainWindow) {
        TDeviceTreeFormServices services = TDeviceTreeFormServices::Desktop();
        services.ResetMainWindow = [mainWindow] {
            if (auto* form = dynamic_cast<TMainForm*>(mainWindow)) {
                form->WMRESETDATA();
            }
        };
        SetLineDialogHooks(services, controller, languages, settings);
        SetHubDialogHooks(services, controller, languages, settings);
        TDeviceTreeForm zones(controller, languages, settings, services, mainWindow);
        const bool chosen = zones.exec() == QDialog::Accepted;
        if (chosen && picked) {
            picked();
        }
        return chosen;
    };
}
