#pragma once
// Plugs the line dialogs into the zone selection window's add, edit and delete hooks
// (lines, and the deletion of hubs). The dialogs report through `services`' boxes.

#include "ui/zones/DeviceTreeFormServices.h"

class TDeviceController;
class TIniSettings;
class TLangDispatcher;

void SetLineDialogHooks(TDeviceTreeFormServices& services, TDeviceController& controller,
                        TLangDispatcher& languages, TIniSettings& settings);
