#pragma once
// Plugs the line dialogs into the zone selection window's add, edit and delete hooks
// (lines, and the deletion of hubs). The dialogs report through `services`' boxes; the
// delete dialog and the edit dialog empty the main window through its reset before they
// release a line.

#include "ui/zones/DeviceTreeFormServices.h"

class TDeviceController;
class TIniSettings;
class TLangDispatcher;

void SetLineDialogHooks(TDeviceTreeFormServices& services, TDeviceController& controller,
                        TLangDispatcher& languages, TIniSettings& settings);
