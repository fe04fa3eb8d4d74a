#pragma once
// Plugs the hub dialog into the zone selection window's add and edit hub hooks. The dialog
// reports through `services`' boxes. (Hubs are deleted by the delete dialog, see
// SetLineDialogHooks.)

#include "ui/zones/DeviceTreeFormServices.h"

class TDeviceController;
class TIniSettings;
class TLangDispatcher;

void SetHubDialogHooks(TDeviceTreeFormServices& services, TDeviceController& controller,
                       TLangDispatcher& languages, TIniSettings& settings);
