#include "support/IniSettings.h"

#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class IniSettingsTest : public ::testing::Test {
protected:
    TTempFolder FTemp;
    const std::string FPath = FTemp.File("zonari.ini");
};

TEST_F(IniSettingsTest, MissingFileGivesDefaultsAndIsCreated) {
    TIniSettings settings(FPath);
    EXPECT_TRUE(settings.SaveWindowState());
    EXPECT_TRUE(fs::exists(FPath));
    EXPECT_TRUE(settings.SaveLastLineParam());
    EXPECT_FALSE(settings.LastParamAutoLoad());
    EXPECT_FALSE(settings.DeviceTypeUpdate());
    EXPECT_FALSE(settings.ColorEnable());
    EXPECT_FALSE(settings.WordWrap());
    TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadString("MAIN", "SaveWindowState", ""), "1");
}

TEST_F(IniSettingsTest, HandEditedValuesReadAsOnlyOneIsOn) {
    struct Case {
        const char* stored;
        bool colorEnable;     // default off
        bool saveWindowState; // default on
    };
    for (const Case& c :
         {Case{"1", true, true}, Case{"2", false, false}, Case{"True", false, true},
          Case{"0", false, false}, Case{" 1 ", true, true}, Case{"", false, true}}) {
        WriteWholeFile(FPath, std::string("[MAIN]\r\nColorEnable=") + c.stored +
                                  "\r\nSaveWindowState=" + c.stored + "\r\n");
        TIniSettings settings(FPath);
        EXPECT_EQ(settings.ColorEnable(), c.colorEnable) << "'" << c.stored << "'";
        EXPECT_EQ(settings.SaveWindowState(), c.saveWindowState) << "'" << c.stored << "'";
    }
}

TEST_F(IniSettingsTest, KeysFollowTheStoredNames) {
    TIniSettings settings(FPath);
    settings.SetOption(SO_LastParamAutoLoad, true);
    settings.SetOption(SO_DeviceTypeUpdate, true);
    settings.SetOption(SO_WordWrap, true);
    TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadString("MAIN", "ParamsAutoLoad", ""), "1");
    EXPECT_EQ(ini.ReadString("MAIN", "DevTypeUpd", ""), "1");
    EXPECT_EQ(ini.ReadString("MAIN", "MultiLine", ""), "1");
    EXPECT_TRUE(settings.LastParamAutoLoad());
}

TEST_F(IniSettingsTest, DontSaveStopsOptionWritesButNotLinesInfo) {
    TIniSettings settings(FPath);
    settings.SetDontSave();
    EXPECT_TRUE(settings.SaveWindowState()); // default, and no file is created
    EXPECT_FALSE(fs::exists(FPath));
    settings.SetOption(SO_ColorEnable, true);
    EXPECT_FALSE(settings.ColorEnable());
    settings.SetLinesInfo("/tmp/last.lines");
    EXPECT_EQ(settings.LinesInfo(), "/tmp/last.lines");
}

TEST_F(IniSettingsTest, ClearAllWindowStateDropsOnlyTheLastLayouts) {
    WriteWholeFile(
        FPath,
        "[MAIN]\nColorEnable=1\n[FromState]\nMainForm=MainForm\n[DefaultFormState]\nMainForm="
        "MainForm\n");
    TIniSettings settings(FPath);
    settings.ClearAllWindowState();
    TIniFile ini(FPath);
    EXPECT_FALSE(ini.SectionExists("FromState"));
    EXPECT_TRUE(ini.SectionExists("DefaultFormState"));
    EXPECT_TRUE(settings.ColorEnable());
}

TEST_F(IniSettingsTest, KeyTextsOfTheDescriptionFiles) {
    TIniSettings settings(FPath);
    EXPECT_EQ(settings.StorageKeyText("built-in storage key"), "built-in storage key");
    EXPECT_EQ(settings.StateFileKeyText("built-in state key"), "built-in state key");
    EXPECT_FALSE(fs::exists(FPath)) << "reading a key creates no settings file";
    WriteWholeFile(FPath,
                   "[Keys]\nStorageKeyText=Own storage key\nStateFileKeyText=Own state key\n");
    EXPECT_EQ(settings.StorageKeyText("built-in storage key"), "Own storage key");
    EXPECT_EQ(settings.StateFileKeyText("built-in state key"), "Own state key");
}

TEST(IniSettingsText, TextToBool) {
    for (const char* on : {"true", "TRUE", "t", "T", "1"}) {
        EXPECT_TRUE(TIniSettings::TextToBool(on)) << on;
    }
    for (const char* off : {"0", "yes", "", "2", "tr"}) {
        EXPECT_FALSE(TIniSettings::TextToBool(off)) << off;
    }
}

} // namespace
