#pragma once
// The services of the main window that the other windows give: its layout kept in the
// settings file (designed and last layout, the designed one restored from the View menu)
// and the device information window, opened modally over it.
//
//   TMainFormServices services = TMainFormServices::Desktop();
//   AddWindowServices(services, controller, settings);

class TDeviceController;
class TIniSettings;
struct TMainFormServices;

// Sets SaveLayout, LoadLayout, DefaultLayout and OpenDeviceInfo. A damaged designed layout
// is reported through the services' ShowMessage as they are at this call.
void AddWindowServices(TMainFormServices& services, TDeviceController& controller,
                       TIniSettings& settings);
