#pragma once
// "Restore designed window values" of the main window's View menu: the window goes back to
// its designed layout and every window's last layout is dropped. Without a settings file
// there is nothing to restore from: the user is told, and the program stops saving
// settings (the file is removed when the program ends).

#include <functional>
#include <string>

class QWidget;
class TFormState;
class TIniSettings;

enum class ERestoreLayouts { Restored, SettingsFileMissing };

// The command, toolkit-free: `restoreDesign` puts the window back to its designed layout,
// `tellMissing` shows the text for a missing settings file.
ERestoreLayouts RestoreDesignedLayouts(TIniSettings& settings,
                                       const std::function<void()>& restoreDesign,
                                       const std::function<void(const std::string&)>& tellMissing);

// The text shown when the settings file is missing.
std::string SettingsFileMissingText(const TIniSettings& settings);

// The menu command on a window with its form state: error boxes over the window, titled
// with its caption, for a missing settings file or a damaged designed layout.
void RestoreDesignedLayouts(QWidget& window, TFormState& formState);
