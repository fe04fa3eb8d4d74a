/*
 * Reads and writes one window's layouts as integer keys in an INI settings file, with one section
 * for the designed layout and one for the last. SaveState writes every value in one call.
 * LoadState loads the section once through TStoredValues and lays the stored values over the
 * window's current layout, scaling and clamping the bounds through the placement helpers. FMoved
 * and FOldPosition carry state between these calls, and DefaultState wraps LoadState for the
 * designed section.
 */
#include "ui/layout/WindowState.h"

#include "support/LangDataModule.h"
#include "ui/layout/WindowPlacement.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace {

// Only spaces and tabs count as blanks; text that is all blanks gives an empty string.
std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Reads integers from one loaded copy of the file.
class TStoredValues {
public:
    TStoredValues(const TIniFile& file, std::string section)
        : FDocument(file.Load()), FSection(std::move(section)) {}

    bool Has(const std::string& key) const { return FDocument.ValueExists(FSection, key); }
    // A missing key, or text that ParseInteger cannot read, gives the fallback; Bool counts any
    // nonzero value as true.
    int Integer(const std::string& key, int fallback) const {
        const auto text = FDocument.Value(FSection, key);
        if (!text) {
            return fallback;
        }
        return TIniFile::ParseInteger(*text).value_or(fallback);
    }
    bool Bool(const std::string& key, bool fallback) const {
        return Integer(key, fallback ? 1 : 0) != 0;
    }

private:
    TIniDocument FDocument;
    std::string FSection;
};

// The ratio of a screen that shrank since the layout was written; 1 otherwise.
double ShrinkRatio(int current, int stored) {
    // A screen now 1000 wide against a stored 2000 gives 0.5; a wider screen, or no stored width,
    // gives 1.
    return stored > 0 && current < stored ? static_cast<double>(current) / stored : 1.0;
}

} // namespace

TWindowState::TWindowState(std::string formName, int designedPlacement, TIniSettings& settings)
    : FFormName(std::move(formName)), FSettings(settings), FOldPosition(designedPlacement) {}

// For form MainForm, table Grid and column 2 this gives MainForm.Grid.Column[2].Width.
std::string TWindowState::ColumnKey(const std::string& table, int column) const {
    return FFormName + "." + table + ".Column[" + std::to_string(column) + "].Width";
}

std::string TWindowState::FileNameOrSettings(const std::string& fileName) const {
    const std::string trimmed = TrimBlanks(fileName);
    return trimmed.empty() ? FSettings.SettingsFilePath() : trimmed;
}

void TWindowState::SaveState(const std::string& fileName, bool isDefault,
                             const TWindowLayout& current, const TScreenInfo& screens) {
    // The designed layout is written even when the settings do not keep window changes.
    if (!isDefault && !FSettings.SaveWindowState()) {
        return;
    }
    if (FSettings.DontSave()) {
        return;
    }
    TIniFile file(FileNameOrSettings(fileName));
    const std::string section = isDefault ? DefaultSection : LastSection;
    // Once marked as moved, a window stays marked.
    const bool moved = FMoved || TStoredValues(file, section).Bool(Key("Moved"), FMoved);
    FMoved = moved;

    std::vector<std::pair<std::string, std::string>> values;
    auto add = [&](std::string key, int value) {
        values.emplace_back(std::move(key), std::to_string(value));
    };
    // The screen size is shared by every window in the section, and LoadState uses it to scale
    // positions.
    add("Screen.Width", screens.ScreenWidth);
    add("Screen.Height", screens.ScreenHeight);
    // The form name stored as its own key marks that the section holds this window; LoadState
    // checks it before reading anything.
    values.emplace_back(FFormName, FFormName);
    add(Key("Width"), current.Bounds.Width);
    add(Key("Height"), current.Bounds.Height);
    add(Key("Top"), current.Bounds.Top);
    add(Key("Left"), current.Bounds.Left);
    add(Key("WindowState"), current.ShowState);
    if (isDefault) {
        add(Key("Position"), FOldPosition);
    }
    add(Key("Moved"), moved ? 1 : 0);
    for (const TPaneLayout& pane : current.Panes) {
        add(Key(pane.Name + (pane.Stacked ? ".Top" : ".Left")), pane.Pos);
        add(Key(pane.Name + (pane.Stacked ? ".Height" : ".Width")), pane.Size);
    }
    for (const TTableLayout& table : current.Tables) {
        for (std::size_t i = 0; i < table.Widths.size(); ++i) {
            add(ColumnKey(table.Name, static_cast<int>(i)), table.Widths[i]);
        }
    }
    // One write: a window closed while the program is killed leaves no half layout.
    file.WriteStrings(section, values);
}

std::optional<TWindowState::TLoaded> TWindowState::LoadState(const std::string& fileName,
                                                             bool isDefault,
                                                             const TWindowLayout& current,
                                                             const TScreenInfo& screens) {
    if (!isDefault && !FSettings.SaveWindowState()) {
        return std::nullopt;
    }
    const std::string path = FileNameOrSettings(fileName);
    std::error_code ec;
    // With no file, or with saving stopped, nothing is read.
    if (FSettings.DontSave() || !std::filesystem::exists(path, ec)) {
        return std::nullopt;
    }
    const std::string section = isDefault ? DefaultSection : LastSection;
    const TIniFile file(path);
    const TStoredValues stored(file, section);
    if (!stored.Has(FFormName)) {
        // A missing last layout only means none was saved; a missing designed layout means the
        // file is damaged.
        if (!isDefault) {
            return std::nullopt;
        }
        std::string message = TLangDataModule::GetInstance().GetTextOrDefault("ErrorMessage_02");
        if (const auto at = message.find("%s"); at != std::string::npos) {
            message.replace(at, 2, path);
        }
        throw EWindowStateError(message);
    }

    TLoaded result{current, false};
    TWindowLayout& layout = result.Layout;
    const double kx =
        ShrinkRatio(screens.ScreenWidth, stored.Integer("Screen.Width", screens.ScreenWidth));
    const double ky =
        ShrinkRatio(screens.ScreenHeight, stored.Integer("Screen.Height", screens.ScreenHeight));

    // For a last layout the stored mark decides: a window not yet marked keeps its current bounds
    // and show state.
    FMoved = stored.Bool(Key("Moved"), FMoved);
    if (FMoved || isDefault) {
        result.Placed = true;
        if (isDefault) {
            FOldPosition = stored.Integer(Key("Position"), FOldPosition);
        }
        TLayoutRect& bounds = layout.Bounds;
        // A fixed-size window keeps its size, and only its position is read.
        if (layout.Sizeable) {
            bounds.Width = stored.Integer(Key("Width"), bounds.Width);
            bounds.Height = stored.Integer(Key("Height"), bounds.Height);
        }
        if (!isDefault) {
            // Positions scale to a smaller screen: a stored Left of 901 with ratio 0.5 gives
            // 450.5, rounded to 450. Sizes are not scaled; KeepOnWorkArea shrinks a sizeable
            // window that no longer fits.
            bounds.Left = RoundHalfEven(stored.Integer(Key("Left"), bounds.Left) * kx);
            bounds.Top = RoundHalfEven(stored.Integer(Key("Top"), bounds.Top) * ky);
        } else {
            // The designed layout falls back to the normal show state, and its stored position is
            // then replaced by the stored placement rule.
            layout.ShowState = WSS_Normal;
            bounds.Left = stored.Integer(Key("Left"), bounds.Left);
            bounds.Top = stored.Integer(Key("Top"), bounds.Top);
            bounds = PlaceByRule(FOldPosition, bounds, screens);
        }
        bounds = KeepOnWorkArea(bounds, layout.Sizeable, WorkAreaFor(bounds, screens));
        layout.ShowState = stored.Integer(Key("WindowState"), layout.ShowState);
    }

    // Panes and columns are read whether or not the window is placed.
    for (TPaneLayout& pane : layout.Panes) {
        pane.Pos = stored.Integer(Key(pane.Name + (pane.Stacked ? ".Top" : ".Left")), pane.Pos);
        pane.Size =
            stored.Integer(Key(pane.Name + (pane.Stacked ? ".Height" : ".Width")), pane.Size);
    }
    for (TTableLayout& table : layout.Tables) {
        for (std::size_t i = 0; i < table.Widths.size(); ++i) {
            const int column = static_cast<int>(i);
            // The column the table sizes itself keeps its current width.
            if (table.AutoSizedColumn != column) {
                table.Widths[i] = stored.Integer(ColumnKey(table.Name, column), table.Widths[i]);
            }
        }
    }
    return result;
}

std::optional<TWindowState::TLoaded> TWindowState::DefaultState(const TWindowLayout& current,
                                                                const TScreenInfo& screens) {
    // The mark is cleared again after the load, also when it throws, so after a reset the window
    // counts as not moved until the user changes it.
    FMoved = true;
    std::optional<TLoaded> loaded;
    try {
        loaded = LoadState("", true, current, screens);
    } catch (...) {
        FMoved = false;
        throw;
    }
    FMoved = false;
    return loaded;
}
