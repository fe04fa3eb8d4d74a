#pragma once
// The main window's zone selection hook: the zone selection window opened modally over
// it, its resets delivered to the main window, and `picked` run when the user chose with OK.

#include <functional>

class QWidget;
class TDeviceController;
class TIniSettings;
class TLangDispatcher;

std::function<bool(QWidget*)> ZoneSelectionHook(TDeviceController& controller,
                                                TLangDispatcher& languages, TIniSettings& settings,
                                                std::function<void()> picked);
