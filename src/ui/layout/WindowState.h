#pragma once
// TWindowState: the stored layouts of one window in the settings file. Every window keeps
// its designed layout (section DefaultFormState, written when it is created) and the
// user's last one (section FromState, written when it closes, while the settings ask for
// it). A last layout moves the window only once the user has moved, resized, minimised or
// maximised it; otherwise the window keeps its designed placement and only its panes and
// columns come back. Toolkit-free: the window hands in what it looks like now and applies
// what LoadState gives back.

#include "support/IniSettings.h"
#include "ui/layout/WindowLayout.h"

#include <optional>
#include <stdexcept>
#include <string>

// The designed layout cannot be read back: the settings file was damaged.
class EWindowStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TWindowState {
public:
    static constexpr const char* LastSection = "FromState";
    static constexpr const char* DefaultSection = "DefaultFormState";

    // formName names the window's keys (`MainForm`, `frmDeviceInfo`); designedPlacement is
    // its placement rule (EWindowPlacement) until one is read back from the default layout.
    TWindowState(std::string formName, int designedPlacement,
                 TIniSettings& settings = TIniSettings::GetInstance());

    const std::string& FormName() const { return FFormName; }
    TIniSettings& Settings() { return FSettings; }

    // Set when the user moves, resizes, minimises, maximises or restores the window.
    bool Moved() const { return FMoved; }
    void SetMoved(bool moved) { FMoved = moved; }
    int OldPosition() const { return FOldPosition; }

    // Writes the window's layout as the last one, or as the designed one (isDefault). An
    // empty file name (blanks aside) is the settings file. Nothing is written while the
    // settings say not to keep window changes (unless isDefault) or never to save again.
    void SaveState(const std::string& fileName, bool isDefault, const TWindowLayout& current,
                   const TScreenInfo& screens);

    struct TLoaded {
        TWindowLayout Layout;
        // The bounds and show state are to be applied; otherwise only panes and columns.
        bool Placed = false;
    };
    // The stored layout over `current` (a value not stored keeps the current one), scaled to a
    // smaller screen and kept on the work area; nothing when none is to be read. A designed
    // layout that is missing throws EWindowStateError with the message for the user.
    std::optional<TLoaded> LoadState(const std::string& fileName, bool isDefault,
                                     const TWindowLayout& current, const TScreenInfo& screens);
    // The designed layout, placed by its rule, as if the window had just been made.
    std::optional<TLoaded> DefaultState(const TWindowLayout& current, const TScreenInfo& screens);

    // Key of a pane value and of a column width: "F.C.Top", "F.T.Column[i].Width".
    std::string Key(const std::string& suffix) const { return FFormName + "." + suffix; }
    std::string ColumnKey(const std::string& table, int column) const;

private:
    std::string FileNameOrSettings(const std::string& fileName) const;

    std::string FFormName;
    TIniSettings& FSettings;
    bool FMoved = false;
    int FOldPosition;
};
