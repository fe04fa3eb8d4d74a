/*
 * Sets the services' add and edit hub hooks to callables that open the hub dialog modally and
 * return true when the user accepted it. Edit mode is started on the dialog before it is shown.
 */
#include "ui/hubdialogs/HubDialogHooks.h"

#include "ui/hubdialogs/frmAddAdapter.h"

void SetHubDialogHooks(TDeviceTreeFormServices& services, TDeviceController& controller,
                       TLangDispatcher& languages, TIniSettings& settings) {
    // The dialog gets the boxes only: a copy taken before the hooks are set.
    const TDeviceTreeFormServices boxes = services;
    // The controller, languages and settings are captured by reference, so they must outlive every
    // copy of the services' hooks. The boxes are captured by value.
    const auto hubDialog = [&controller, &languages, &settings, boxes](bool edit) {
        return [&controller, &languages, &settings, boxes, edit](QWidget* parent) {
            TfrmAddAdapter dialog(controller, languages, settings, boxes, parent);
            if (edit) {
                dialog.BeginEdit();
            }
            return dialog.exec() == QDialog::Accepted;
        };
    };
    services.AddHub = hubDialog(false);
    services.EditHub = hubDialog(true);
}
