/*
 * Checks that restoring the designed layouts removes the saved last layouts, keeps the default
 * section, calls the restore callback once and tells the user nothing. Without a settings file,
 * the user is told the quoted path, nothing is restored and the settings stop saving. The
 * fixture's settings object points into a temporary folder, and the file there exists only after
 * WriteLayouts runs. The window test saves a 640x480 state, moves the window, and expects the
 * command to bring it back centred, or to show the error in a modal box.
 */
#include "ui/layout/RestoreLayouts.h"

#include "common/IniFile.h"
#include "support/TempFolder.h"
#include "ui/layout/FormState.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

class RestoreLayoutsTest : public ::testing::Test {
protected:
    TTempFolder FTemp;
    // Members are initialised in declaration order, so FTemp exists before FSettings takes a file
    // path inside it.
    TIniSettings FSettings{FTemp.File("zonari.ini")};

    // ASSERT_TRUE in a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test itself.
    void WriteLayouts() {
        TIniFile file(FSettings.SettingsFilePath());
        ASSERT_TRUE(
            file.WriteStrings(TWindowState::LastSection,
                              {{"MainForm", "MainForm"}, {"frmDeviceInfo", "frmDeviceInfo"}}));
        ASSERT_TRUE(file.WriteStrings(TWindowState::DefaultSection, {{"MainForm", "MainForm"}}));
    }
};

TEST_F(RestoreLayoutsTest, TheDesignComesBackAndEveryLastLayoutGoes) {
    ASSERT_NO_FATAL_FAILURE(WriteLayouts());
    int restored = 0;
    std::string told;
    // The first lambda counts restores and the second captures any text meant for the user, which
    // must stay empty when the file exists.
    EXPECT_EQ(RestoreDesignedLayouts(
                  FSettings, [&] { ++restored; }, [&](const std::string& text) { told = text; }),
              ERestoreLayouts::Restored);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(told, "");
    const TIniFile file(FSettings.SettingsFilePath());
    EXPECT_FALSE(file.SectionExists(TWindowState::LastSection));
    EXPECT_TRUE(file.SectionExists(TWindowState::DefaultSection));
    EXPECT_FALSE(FSettings.DontSave());
}

TEST_F(RestoreLayoutsTest, WithoutASettingsFileTheUserIsToldAndNothingIsSavedAnyMore) {
    int restored = 0;
    std::string told;
    EXPECT_EQ(RestoreDesignedLayouts(
                  FSettings, [&] { ++restored; }, [&](const std::string& text) { told = text; }),
              ERestoreLayouts::SettingsFileMissing);
    EXPECT_EQ(restored, 0);
    EXPECT_NE(told.find("\"" + FSettings.SettingsFilePath() + "\""), std::string::npos) << told;
    EXPECT_NE(told.find("не найден"), std::string::npos) << told;
    EXPECT_TRUE(FSettings.DontSave());
    // Once DontSave is on, setting an option changes nothing and no file gets written.
    FSettings.SetOption(SO_ColorEnable, true);
    EXPECT_FALSE(FSettings.ColorEnable());
    EXPECT_FALSE(std::filesystem::exists(FSettings.SettingsFilePath()));
}

// The menu command on a window: back to the designed size, centred; the error box over it.
TEST_F(RestoreLayoutsTest, TheCommandPutsTheWindowBackOrShowsTheError) {
    QMainWindow window;
    window.setObjectName("MainForm");
    window.setWindowTitle("Состояние шлейфов приборов:");
    window.resize(640, 480);
    auto* state = new TFormState(window, "MainForm", WP_ScreenCenter, FSettings);
    // The state is saved and loaded while the window is still 640x480, so that size is what the
    // command is expected to restore.
    state->SaveState("", true);
    state->LoadState();
    window.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry(area.left() + 3, area.top() + 4, 300, 200);
    // Processing events lets the new geometry take effect before SaveState stores it as the last
    // layout.
    QApplication::processEvents();
    state->SaveState();

    RestoreDesignedLayouts(window, *state);
    // Centred over the available area: a 1920x1040 area gives left (1920-640)/2 = 640 and top
    // (1040-480)/2 = 280.
    EXPECT_EQ(window.geometry(), QRect(area.left() + (area.width() - 640) / 2,
                                       area.top() + (area.height() - 480) / 2, 640, 480));
    EXPECT_FALSE(TIniFile(FSettings.SettingsFilePath()).SectionExists(TWindowState::LastSection));

    std::filesystem::remove(FSettings.SettingsFilePath());
    QString title;
    QString text;
    // A zero-delay timer fires inside the message box's own event loop, records its title and
    // text, and accepts it so the call below can return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    RestoreDesignedLayouts(window, *state);
    EXPECT_EQ(title, window.windowTitle());
    EXPECT_TRUE(text.contains(QString::fromStdString(FSettings.SettingsFilePath())))
        << text.toStdString();
    EXPECT_TRUE(FSettings.DontSave());
}

} // namespace
