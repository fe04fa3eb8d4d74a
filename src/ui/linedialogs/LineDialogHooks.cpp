/*
 * Installs four dialog factories into the service hooks. Add and edit open the line dialog, and
 * line and hub deletion open the delete dialog in the matching mode. Each hook builds a modal
 * dialog on the given parent and returns whether the user accepted it.
 */
#include "ui/linedialogs/LineDialogHooks.h"

#include "ui/linedialogs/frmDeleteLine.h"
#include "ui/linedialogs/frmLineDialog.h"

void SetLineDialogHooks(TDeviceTreeFormServices& services, TDeviceController& controller,
                        TLangDispatcher& languages, TIniSettings& settings) {
    // The dialogs get the boxes only: a copy taken before the hooks are set.
    const TDeviceTreeFormServices boxes = services;
    // The controller, languages and settings are captured by reference, so they must outlive
    // `services`. The boxes copy is captured by value.
    const auto lineDialog = [&controller, &languages, &settings, boxes](bool edit) {
        return [&controller, &languages, &settings, boxes, edit](QWidget* parent) {
            TfrmLineDialog dialog(controller, languages, settings, boxes, edit, parent);
            return dialog.exec() == QDialog::Accepted;
        };
    };
    const auto deleteDialog = [&controller, &languages, boxes](TEditorFormMode mode) {
        return [&controller, &languages, boxes, mode](QWidget* parent) {
            TfrmDeleteLine dialog(controller, languages, boxes, mode, parent);
            return dialog.exec() == QDialog::Accepted;
        };
    };
    services.AddLine = lineDialog(false);
    services.EditLine = lineDialog(true);
    // Line deletion uses the COM-line mode, which lists the local data sources.
    services.DeleteLine = deleteDialog(efmCOMLine);
    services.DeleteHub = deleteDialog(efmHub);
}
