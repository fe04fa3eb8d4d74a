/*
 * Checks that TWindowState writes a window's layout (bounds, show state, panes and table column
 * widths) into an INI-backed TIniSettings, and reads it back on the next opening. Most tests save
 * through one TWindowState and load through a fresh one over the same settings and temp file, as a
 * close and a reopen would. The second argument of SaveState and LoadState picks the designed
 * section (true) or the last-used one (false). The designed layout passed to LoadState is the base
 * the stored values are laid over.
 */
#include "ui/layout/WindowState.h"

#include "common/IniFile.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// One monitor of the given size whose work area is the screen less 40 at the bottom, so 1920×1080
// gives a 1920×1040 work area; the expected bounds below are worked from these areas.
TScreenInfo Screen(int width, int height) {
    TScreenInfo screens;
    screens.ScreenWidth = width;
    screens.ScreenHeight = height;
    screens.WorkArea = {0, 0, width, height - 40};
    screens.WorkAreas = {screens.WorkArea};
    screens.Desktop = {0, 0, width, height};
    return screens;
}

// A window as designed: a table over an event list, and the table's columns.
TWindowLayout Designed() {
    TWindowLayout layout;
    layout.Bounds = {0, 0, 762, 304};
    // Each pane is a name, a flag, a left and a width; the saved keys Side.Left and Side.Width
    // show the last two.
    layout.Panes = {{"TVout", true, 0, 180}, {"EventList", true, 185, 97}};
    layout.Tables = {{"TVout", {162, 191, 140}, std::nullopt}};
    return layout;
}

// The same window after the user has worked with it.
TWindowLayout Used() {
    // Differs from Designed() in bounds, pane positions and column widths, so each test can tell
    // which of the two a loaded field came from.
    TWindowLayout layout = Designed();
    layout.Bounds = {300, 200, 900, 600};
    layout.Panes = {{"TVout", true, 0, 400}, {"EventList", true, 405, 150}};
    layout.Tables[0].Widths = {200, 300, 250};
    return layout;
}

class WindowStateTest : public ::testing::Test {
protected:
    // Members initialise in declaration order: FPath needs FTemp and FSettings needs FPath, so
    // this order must be kept.
    TTempFolder FTemp;
    const std::string FPath = FTemp.File("zonari.ini");
    TIniSettings FSettings{FPath};
    const TScreenInfo FScreen = Screen(1920, 1080);

    // A fresh reader per call, so each check sees what the settings had written up to that point.
    TIniFile File() const { return TIniFile(FPath); }
};

// Only a window marked as moved gets its whole last layout back, with Placed set and the mark
// carried into the new state.
TEST_F(WindowStateTest, AMovedWindowComesBackAsItWasLeft) {
    TWindowState closing("MainForm", WP_ScreenCenter, FSettings);
    closing.SetMoved(true);
    closing.SaveState("", false, Used(), FScreen);

    TWindowState opening("MainForm", WP_ScreenCenter, FSettings);
    const auto loaded = opening.LoadState("", false, Designed(), FScreen);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->Placed);
    EXPECT_EQ(loaded->Layout, Used());
    EXPECT_TRUE(opening.Moved());
}

// Reads the raw keys: each is prefixed with the window name, panes add their own name, and columns
// add their index in brackets. The name itself is also written as a key of its own, and a blank
// path writes to the settings file.
TEST_F(WindowStateTest, KeysAndValuesAsWritten) {
    TWindowState state("frmDeviceInfo", WP_MainFormCenter, FSettings);
    TWindowLayout layout = Designed();
    layout.Panes = {{"Side", false, 10, 120}};
    layout.Bounds = {11, 12, 762, 304};
    layout.ShowState = WSS_Maximized;
    state.SaveState("  ", true, layout, FScreen);
    const TIniFile file = File();
    const auto value = [&](const char* key) {
        return file.ReadString(TWindowState::DefaultSection, key, "<none>");
    };
    EXPECT_EQ(value("Screen.Width"), "1920");
    EXPECT_EQ(value("Screen.Height"), "1080");
    EXPECT_EQ(value("frmDeviceInfo"), "frmDeviceInfo");
    EXPECT_EQ(value("frmDeviceInfo.Width"), "762");
    EXPECT_EQ(value("frmDeviceInfo.Height"), "304");
    EXPECT_EQ(value("frmDeviceInfo.Left"), "11");
    EXPECT_EQ(value("frmDeviceInfo.Top"), "12");
    EXPECT_EQ(value("frmDeviceInfo.WindowState"), "2");
    EXPECT_EQ(value("frmDeviceInfo.Position"), "6");
    EXPECT_EQ(value("frmDeviceInfo.Moved"), "0");
    EXPECT_EQ(value("frmDeviceInfo.Side.Left"), "10");
    EXPECT_EQ(value("frmDeviceInfo.Side.Width"), "120");
    EXPECT_EQ(value("frmDeviceInfo.TVout.Column[0].Width"), "162");
    EXPECT_EQ(value("frmDeviceInfo.TVout.Column[2].Width"), "140");
    // The placement rule belongs to the designed layout only.
    state.SaveState("", false, layout, FScreen);
    EXPECT_EQ(file.ReadString(TWindowState::LastSection, "frmDeviceInfo.Position", "<none>"),
              "<none>");
    EXPECT_EQ(file.ReadString(TWindowState::LastSection, "frmDeviceInfo.Width", "<none>"), "762");
}

// Without the mark, the bounds stay the designed ones and Placed is false, while panes and columns
// still come from the last layout.
TEST_F(WindowStateTest, ANeverMovedWindowKeepsItsPlacementButGetsItsPanesAndColumns) {
    TWindowState closing("MainForm", WP_ScreenCenter, FSettings);
    closing.SaveState("", false, Used(), FScreen);
    EXPECT_EQ(File().ReadString(TWindowState::LastSection, "MainForm.Moved", ""), "0");

    TWindowState opening("MainForm", WP_ScreenCenter, FSettings);
    const auto loaded = opening.LoadState("", false, Designed(), FScreen);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->Placed);
    EXPECT_EQ(loaded->Layout.Bounds, Designed().Bounds);
    EXPECT_EQ(loaded->Layout.Panes, Used().Panes);
    EXPECT_EQ(loaded->Layout.Tables, Used().Tables);
}

// The second state neither loads nor calls SetMoved, yet its save keeps Moved at 1, so a stored
// mark survives later saves.
TEST_F(WindowStateTest, AWindowOnceMovedStaysMarked) {
    TWindowState first("MainForm", WP_ScreenCenter, FSettings);
    first.SetMoved(true);
    first.SaveState("", false, Used(), FScreen);
    // Next run: loaded, left where it was, closed again.
    TWindowState second("MainForm", WP_ScreenCenter, FSettings);
    second.SaveState("", false, Used(), FScreen);
    EXPECT_EQ(File().ReadString(TWindowState::LastSection, "MainForm.Moved", ""), "1");
    TWindowState third("MainForm", WP_ScreenCenter, FSettings);
    EXPECT_TRUE(third.LoadState("", false, Designed(), FScreen)->Placed);
}

// With SO_SaveWindowState off, saves to the last section are dropped and loads from it return
// nothing, while the designed section is still written and read.
TEST_F(WindowStateTest, WithoutKeepingChangesOnlyTheDesignedLayoutIsWrittenAndRead) {
    FSettings.SetOption(SO_SaveWindowState, false);
    TWindowState state("MainForm", WP_ScreenCenter, FSettings);
    state.SetMoved(true);
    state.SaveState("", false, Used(), FScreen);
    state.SaveState("", true, Designed(), FScreen);
    EXPECT_FALSE(File().SectionExists(TWindowState::LastSection));
    EXPECT_TRUE(File().SectionExists(TWindowState::DefaultSection));
    // A last layout written while the option was on is not read either.
    FSettings.SetOption(SO_SaveWindowState, true);
    state.SaveState("", false, Used(), FScreen);
    FSettings.SetOption(SO_SaveWindowState, false);
    EXPECT_FALSE(state.LoadState("", false, Designed(), FScreen).has_value());
    EXPECT_TRUE(state.LoadState("", true, Designed(), FScreen).has_value());
}

// After SetDontSave, neither section is written, which is checked byte for byte against the
// earlier file, and even the last layout already on disk no longer loads.
TEST_F(WindowStateTest, NothingIsWrittenOrReadOnceSavingIsOff) {
    TWindowState state("MainForm", WP_ScreenCenter, FSettings);
    state.SetMoved(true);
    state.SaveState("", false, Used(), FScreen);
    const std::string before = ReadWholeFile(FPath);
    FSettings.SetDontSave();
    state.SaveState("", true, Designed(), FScreen);
    state.SaveState("", false, Designed(), FScreen);
    EXPECT_EQ(ReadWholeFile(FPath), before);
    EXPECT_FALSE(state.LoadState("", false, Designed(), FScreen).has_value());
}

// Positions are scaled by the ratio of the two screens and then moved to fit this work area; sizes
// change only when they exceed it.
TEST_F(WindowStateTest, ALayoutFromALargerScreenIsScaledAndKeptOnTheWorkArea) {
    TWindowState closing("MainForm", WP_ScreenCenter, FSettings);
    closing.SetMoved(true);
    TWindowLayout layout = Designed();
    layout.Bounds = {900, 5, 500, 400};
    closing.SaveState("", false, layout, Screen(1920, 1200));

    TWindowState opening("MainForm", WP_ScreenCenter, FSettings);
    const auto loaded = opening.LoadState("", false, Designed(), Screen(1280, 600));
    ASSERT_TRUE(loaded.has_value());
    // 900 * 2/3 = 600; 5 * 1/2 = 2.5, to the even 2; the size is not scaled.
    EXPECT_EQ(loaded->Layout.Bounds, (TLayoutRect{600, 2, 500, 400}));

    // A window far off the screen it was saved on comes back onto this one.
    layout.Bounds = {1700, 900, 500, 400};
    // On the 1920×1160 work area, 1700 + 500 runs past 1920, so the left becomes 1920 − 500 =
    // 1420; 900 + 400 runs past 1160, so the top becomes 1160 − 400 = 760.
    closing.SaveState("", false, layout, Screen(1920, 1200));
    const auto back = opening.LoadState("", false, Designed(), Screen(1920, 1200));
    EXPECT_EQ(back->Layout.Bounds, (TLayoutRect{1420, 760, 500, 400}));
    // Larger than this screen's work area: shrunk to it.
    layout.Bounds = {0, 0, 1900, 1150};
    // The saved 1900×1150 on a 1280×720 screen is cut down to its 1280×680 work area at the
    // origin.
    closing.SaveState("", false, layout, Screen(1920, 1200));
    const auto shrunk = opening.LoadState("", false, Designed(), Screen(1280, 720));
    EXPECT_EQ(shrunk->Layout.Bounds, (TLayoutRect{0, 0, 1280, 680}));
}

// A non-sizeable window keeps the stored left and top (40, 50) but takes its designed 762×304
// size, not the saved 900×700.
TEST_F(WindowStateTest, AFixedSizeWindowKeepsItsSize) {
    TWindowState closing("frmLineDialog", WP_MainFormCenter, FSettings);
    closing.SetMoved(true);
    TWindowLayout used = Designed();
    used.Sizeable = false;
    used.Bounds = {40, 50, 900, 700};
    closing.SaveState("", false, used, FScreen);
    TWindowLayout designed = Designed();
    designed.Sizeable = false;
    const auto loaded = TWindowState("frmLineDialog", WP_MainFormCenter, FSettings)
                            .LoadState("", false, designed, FScreen);
    EXPECT_EQ(loaded->Layout.Bounds, (TLayoutRect{40, 50, 762, 304}));
}

// AutoSizedColumn = 2 keeps the designed 140 for that column, while columns 0 and 1 take the
// stored 200 and 300.
TEST_F(WindowStateTest, TheColumnATableSizesItselfIsNotRestored) {
    TWindowState closing("MainForm", WP_ScreenCenter, FSettings);
    closing.SaveState("", false, Used(), FScreen);
    TWindowLayout designed = Designed();
    designed.Tables[0].AutoSizedColumn = 2;
    const auto loaded = TWindowState("MainForm", WP_ScreenCenter, FSettings)
                            .LoadState("", false, designed, FScreen);
    EXPECT_EQ(loaded->Layout.Tables[0].Widths, (std::vector<int>{200, 300, 140}));
}

// A file that does not exist yields nothing, even for the designed section. A designed section
// holding only another window's keys yields nothing for the last layout but throws for the
// designed one.
TEST_F(WindowStateTest, AMissingLayoutIsNothingToLoadButAMissingDesignIsAnError) {
    TWindowState state("MainForm", WP_ScreenCenter, FSettings);
    // No settings file at all.
    EXPECT_FALSE(state.LoadState(FTemp.File("other.ini"), true, Designed(), FScreen).has_value());
    TWindowState("frmDeviceInfo", WP_MainFormCenter, FSettings)
        .SaveState("", true, Designed(), FScreen);
    EXPECT_FALSE(state.LoadState("", false, Designed(), FScreen).has_value());
    try {
        state.LoadState("", true, Designed(), FScreen);
        FAIL() << "no error for a missing designed layout";
    } catch (const EWindowStateError& error) {
        const std::string text = error.what();
        // The message has to quote the settings file path and carry a fixed word of its text.
        EXPECT_NE(text.find("\"" + FPath + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("поврежден"), std::string::npos) << text;
    }
}

TEST_F(WindowStateTest, TheDesignedLayoutIsPlacedByItsRule) {
    TWindowState creating("MainForm", WP_ScreenCenter, FSettings);
    creating.SaveState("", true, Designed(), FScreen);
    TWindowState used("MainForm", WP_ScreenCenter, FSettings);
    used.SetMoved(true);
    TWindowLayout maximised = Used();
    maximised.ShowState = WSS_Maximized;
    used.SaveState("", false, maximised, FScreen);

    // "Restore designed values": the last layouts are dropped, the window goes back to its
    // designed size, centred on the work area.
    FSettings.ClearAllWindowState();
    EXPECT_FALSE(File().SectionExists(TWindowState::LastSection));
    // DefaultState applies the designed rule: centring 762×304 on the 1920×1040 work area gives
    // (1920 − 762) / 2 = 579 and (1040 − 304) / 2 = 368. The maximised state is reset to normal
    // and the moved mark is cleared.
    const auto loaded = used.DefaultState(maximised, FScreen);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->Placed);
    EXPECT_EQ(loaded->Layout.Bounds, (TLayoutRect{579, 368, 762, 304}));
    EXPECT_EQ(loaded->Layout.ShowState, WSS_Normal);
    EXPECT_EQ(loaded->Layout.Panes, Designed().Panes);
    EXPECT_EQ(loaded->Layout.Tables, Designed().Tables);
    EXPECT_FALSE(used.Moved());
    EXPECT_EQ(used.OldPosition(), WP_ScreenCenter);
}

TEST_F(WindowStateTest, TheStoredPlacementRuleWinsOverTheDesignedOne) {
    TWindowState creating("frmDeviceInfo", WP_MainFormCenter, FSettings);
    creating.SaveState("", true, Designed(), FScreen);
    // The rule in the file was edited to "designed position": the stored left and top.
    TIniFile(FPath).WriteString(TWindowState::DefaultSection, "frmDeviceInfo.Position", "0");
    TIniFile(FPath).WriteString(TWindowState::DefaultSection, "frmDeviceInfo.Left", "33");
    TScreenInfo screens = FScreen;
    screens.MainWindow = TLayoutRect{0, 0, 1000, 1000};
    TWindowState opening("frmDeviceInfo", WP_MainFormCenter, FSettings);
    const auto loaded = opening.DefaultState(Used(), screens);
    // The edited Position 0 reads back as WP_Designed, so the bounds take the stored left 33 and
    // top 0 rather than centring on MainWindow.
    EXPECT_EQ(opening.OldPosition(), WP_Designed);
    EXPECT_EQ(loaded->Layout.Bounds, (TLayoutRect{33, 0, 762, 304}));
}

} // namespace
