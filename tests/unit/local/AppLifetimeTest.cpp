// Start and close without windows: the data-file checks and their boxes, the storage
// load, data source 0, the last lines reloaded and saved, and what a failed start leaves.

#include "local/AppLifetime.h"

#include "core/DeviceController.h"
#include "descriptions/DescriptionKeys.h"
#include "descriptions/RC5.h"
#include "descriptions/StateFile.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "support/FileContent.h"
#include "support/IniSettings.h"
#include "support/RecordingSource.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One data source with id 0 holding one COM line: port 2, 9600 baud, protocol velta, event reading
// on. Reloading it gives data source 0 a single child at path /0/2.
const char* OneLine = "[{\"adapter\":\"local\",\"id\":0,\"params\":{},\"lines\":["
                      "{\"type\":\"com\",\"number\":2,\"baudrate\":9600,\"protocol\":\"velta\","
                      "\"readevent\":true}]}]";

// Each test gets a fresh temporary home with empty lang and data folders and settings backed by
// zonari.ini there. The data files are absent until InstallDataFiles is called, so Start fails
// unless a test installs them.
class AppLifetime : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home / "lang");
        fs::create_directories(home / "data");
        settings = std::make_unique<TIniSettings>((home / "zonari.ini").string());
    }
    // Clears any adapters still registered in the controller before the fixture's members, storage
    // and settings among them, are destroyed.
    void TearDown() override { controller.clear(); }

    // Puts an empty language file and a copy of the shipped storage file into the home. The
    // storage file comes from the folder named by the ZONARI_BIN environment variable. If that
    // variable is unset, the fatal assertion returns from this helper only, and the calling test
    // then goes on without the storage file.
    void InstallDataFiles() {
        WriteWholeFile(home / "lang" / "zonari.sib", "");
        const char* bin = std::getenv("ZONARI_BIN");
        ASSERT_NE(bin, nullptr);
        fs::copy_file(fs::path(bin) / "zonari.bin", home / "data" / "zonari.bin",
                      fs::copy_options::overwrite_existing);
    }

    // Builds an environment that points the program at the temporary folders and shares the
    // fixture's controller, settings and storage. It records instead of displaying. The factory
    // keeps a raw pointer to the source it made in local, and each message box is appended to
    // boxes. LastLinesPath names zonari.lines, the file Close writes to.
    TAppEnvironment Environment() {
        TAppEnvironment env;
        env.LangFolder = (home / "lang").string() + "/";
        env.StorageFolder = (home / "data").string() + "/";
        env.LastLinesPath = (home / "zonari.lines").string();
        env.StorageKeyText = "Zonari-Storage-Key-2026!";
        env.Controller = &controller;
        env.Settings = settings.get();
        env.Storage = &storage;
        env.MakeLocalDataSource = [this](std::uint32_t id) {
            auto source = std::make_unique<TRecordingSource>(id);
            // Each call replaces the pointer, so after a second Start local names the newest
            // source.
            local = source.get();
            return std::unique_ptr<ITreeDevice>(std::move(source));
        };
        env.ShowMessage = [this](EStartMessageKind kind, const std::string& text) {
            boxes.emplace_back(kind, text);
        };
        return env;
    }

    const TTempFolder temp;
    const fs::path home = temp.Path();
    std::unique_ptr<TIniSettings> settings;
    TDeviceController controller;
    TStorage storage;
    TRecordingSource* local = nullptr;
    std::vector<std::pair<EStartMessageKind, std::string>> boxes;
};

// Without either data file, Start fails with a single error box that names only the language file.
// Once that file exists, the box names the storage file instead. After the failed start, no data
// source is registered in the controller.
TEST_F(AppLifetime, MissingFilesShowOneBoxNamingTheFirst) {
    TAppLifetime both(Environment());
    EXPECT_FALSE(both.Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, SMK_Error);
    EXPECT_EQ(boxes[0].second, "Файл " + (home / "lang" / "zonari.sib").string() +
                                   " не найден. Продолжение работы невозможно");
    EXPECT_EQ(both.State(), TAppLifetime::AS_StartFailed);
    EXPECT_TRUE(controller.AdapterMap().empty());

    boxes.clear();
    WriteWholeFile(home / "lang" / "zonari.sib", "");
    TAppLifetime storageMissing(Environment());
    EXPECT_FALSE(storageMissing.Start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].second, "Файл " + (home / "data" / "zonari.bin").string() +
                                   " не найден. Продолжение работы невозможно");
}

// Three damaged storage files each make Start fail with exactly one storage warning and no data
// source: an empty file, a file cut in half, and one of the right size filled with x. The intact
// file opened with another key also fails with one box, whose kind is not checked.
TEST_F(AppLifetime, ADamagedStorageGivesTheWarning) {
    InstallDataFiles();
    const std::string good = ReadWholeFile(home / "data" / "zonari.bin");
    const std::vector<std::string> damaged = {"", good.substr(0, good.size() / 2),
                                              std::string(good.size(), 'x')};
    for (const std::string& bytes : damaged) {
        boxes.clear();
        WriteWholeFile(home / "data" / "zonari.bin", bytes);
        TAppLifetime life(Environment());
        EXPECT_FALSE(life.Start());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, SMK_Warning);
        EXPECT_EQ(boxes[0].second, "Файл хранилища повреждён.");
        EXPECT_TRUE(controller.AdapterMap().empty());
    }
    boxes.clear();
    TAppEnvironment wrongKey = Environment();
    WriteWholeFile(home / "data" / "zonari.bin", good);
    wrongKey.StorageKeyText = "another key";
    EXPECT_FALSE(TAppLifetime(wrongKey).Start());
    EXPECT_EQ(boxes.size(), 1u);
}

// With key texts of its own in the settings, the program opens both description files with
// them: the storage file and version 01.01 of the state file with the storage key, version
// 02.01 with the state-file key.
TEST_F(AppLifetime, DescriptionFilesOpenWithTheKeysOfTheSettings) {
    InstallDataFiles();
    const std::string shipped = ReadWholeFile(home / "data" / "zonari.bin");
    // The shipped storage is unpacked with the default key and packed again with the own key.
    // Start can therefore succeed only if it uses the key text passed in the environment.
    const auto document =
        UnpackStorageFile(std::vector<std::uint8_t>(shipped.begin(), shipped.end()),
                          TRC5W32::FromText(DefaultStorageKeyText, DescriptionCipherRounds));
    ASSERT_TRUE(document);
    TStateFileKeys keys;
    keys.StorageKeyText = "Own-Storage-Key-Text-01!";
    keys.StateFileKeyText = "Own-State-File-Key-02.01";
    const auto packed =
        PackStorageFile(*document, TRC5W32::FromText(keys.StorageKeyText, DescriptionCipherRounds));
    WriteWholeFile(home / "data" / "zonari.bin", std::string(packed.begin(), packed.end()));
    // A state document with one event numbered 5. The event text expected below is its name in
    // brackets followed by its print name, both lower-cased.
    const std::string states = "<r><rs_event><event number=\"5\" name=\"Проба\" "
                               "PrintName=\"Текст\" color=\"0.0.0\" type=\"x\"/>"
                               "</rs_event></r>";
    fs::create_directories(home / "state");

    for (EStateFileVersion version : {SFV_0101, SFV_0201}) {
        WriteWholeFile(home / "state" / "CrParam.xml",
                       MakeEnvelopedStateFile(states, version, keys));
        TAppEnvironment env = Environment();
        env.StateFolder = (home / "state").string() + "/";
        env.StorageKeyText = keys.StorageKeyText;
        env.StateFileKeyText = keys.StateFileKeyText;
        // Release and ParseEventCode are static calls, so parsed events are shared beyond one
        // TAppLifetime. Releasing before each round and after the loop keeps one round from
        // answering with events loaded earlier.
        TStateParser::Release();
        TAppLifetime life(env);
        EXPECT_TRUE(life.Start());
        std::string text;
        TStateParser::ParseEventCode(5, text);
        EXPECT_EQ(text, "[проба] текст") << (version == SFV_0101 ? "01.01" : "02.01");
        life.Close();
    }
    TStateParser::Release();
}

// With autoload on and the saved file named in the settings, Start shows no box, fills the storage
// and registers the local source as data source 0. It also reloads the one saved COM line as child
// /0/2.
TEST_F(AppLifetime, StartRegistersDataSourceZeroAndReloadsTheLastLines) {
    InstallDataFiles();
    WriteWholeFile(home / "saved.lines", OneLine);
    settings->SetOption(SO_LastParamAutoLoad, true);
    settings->SetLinesInfo((home / "saved.lines").string());

    TAppLifetime life(Environment());
    ASSERT_TRUE(life.Start());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(storage.Devices().empty());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(life.LocalDataSource(), controller.AdapterByID(0));
    EXPECT_EQ(local->TreeID(), 0u);
    EXPECT_EQ(controller.GetFreeId(), 1u); // a hub added later gets 1
    ASSERT_EQ(local->ChildCount(), 1u);
    EXPECT_EQ(local->Child(0)->GetPath(), "/0/2");
    // Close unregisters every data source and forgets data source 0.
    life.Close();
    EXPECT_TRUE(controller.AdapterMap().empty());
    EXPECT_EQ(life.LocalDataSource(), nullptr);
}

// With autoload off the named file is not read. The second start then shows that, with autoload
// on, a file that does not exist gives neither a box nor lines.
TEST_F(AppLifetime, WithoutAutoLoadTheLastLinesStayClosed) {
    InstallDataFiles();
    WriteWholeFile(home / "saved.lines", OneLine);
    settings->SetOption(SO_LastParamAutoLoad, false);
    settings->SetLinesInfo((home / "saved.lines").string());
    TAppLifetime life(Environment());
    ASSERT_TRUE(life.Start());
    EXPECT_EQ(local->ChildCount(), 0u);

    // A missing file named by the setting is no error either.
    settings->SetOption(SO_LastParamAutoLoad, true);
    settings->SetLinesInfo((home / "gone.lines").string());
    // A separate controller keeps the second program apart from the first, which has not been
    // closed and still has data source 0 in controller.
    TDeviceController second;
    TAppEnvironment env = Environment();
    env.Controller = &second;
    TAppLifetime again(env);
    EXPECT_TRUE(again.Start());
    EXPECT_EQ(local->ChildCount(), 0u);
    EXPECT_TRUE(boxes.empty());
    again.Close();
}

// With autoload on, Close saves the current lines to the environment's LastLinesPath, not to the
// path the settings named, and points the settings at that path. The callback passed to Close runs
// while data source 0 is still registered.
TEST_F(AppLifetime, CloseWithAutoLoadSavesTheLinesUnderTheFixedName) {
    InstallDataFiles();
    settings->SetOption(SO_LastParamAutoLoad, true);
    settings->SetLinesInfo("/somewhere/else.lines");
    TAppLifetime life(Environment());
    ASSERT_TRUE(life.Start());
    local->AddCom(5, 9600, PT_Velta, true);

    std::vector<std::string> order;
    life.Close([&] {
        order.push_back("listeners removed with " + std::to_string(controller.AdapterMap().size()) +
                        " data source");
    });
    EXPECT_EQ(order, std::vector<std::string>{"listeners removed with 1 data source"});
    EXPECT_TRUE(controller.AdapterMap().empty());
    EXPECT_EQ(settings->LinesInfo(), (home / "zonari.lines").string());
    const std::string saved = ReadWholeFile(home / "zonari.lines");
    EXPECT_NE(saved.find("\"number\":5,"), std::string::npos) << saved;
}

// With autoload off, Close clears the lines setting and switches the colour and device-type-update
// options off. It writes no lines file even though a line was added.
TEST_F(AppLifetime, CloseWithoutAutoLoadForgetsTheLinesAndSwitchesColoursOff) {
    InstallDataFiles();
    settings->SetOption(SO_LastParamAutoLoad, false);
    settings->SetOption(SO_ColorEnable, true);
    settings->SetOption(SO_DeviceTypeUpdate, true);
    settings->SetLinesInfo((home / "zonari.lines").string());
    TAppLifetime life(Environment());
    ASSERT_TRUE(life.Start());
    local->AddCom(5, 9600, PT_Velta, true);
    life.Close();
    EXPECT_FALSE(settings->ColorEnable());
    EXPECT_FALSE(settings->DeviceTypeUpdate());
    EXPECT_EQ(settings->LinesInfo(), "");
    EXPECT_FALSE(fs::exists(home / "zonari.lines"));
}

// The lines file exists but the storage does not, so Start fails. Close afterwards must neither
// overwrite the file nor change the setting, even though autoload is on.
TEST_F(AppLifetime, AFailedStartLeavesTheLastLinesFileAlone) {
    WriteWholeFile(home / "zonari.lines", OneLine); // storage missing: the start fails
    settings->SetOption(SO_LastParamAutoLoad, true);
    settings->SetLinesInfo((home / "zonari.lines").string());
    TAppLifetime life(Environment());
    EXPECT_FALSE(life.Start());
    life.Close();
    EXPECT_EQ(ReadWholeFile(home / "zonari.lines"), OneLine);
    EXPECT_EQ(settings->LinesInfo(), (home / "zonari.lines").string());
}

// With UseLastLines false the run ignores the last lines entirely. Nothing is reloaded at Start,
// and after Close both the lines file and the settings file are byte for byte as before, although
// autoload is on and a line was added.
TEST_F(AppLifetime, ARunWithoutLastLinesTouchesNeitherFileNorSettings) {
    InstallDataFiles();
    WriteWholeFile(home / "zonari.lines", OneLine);
    settings->SetOption(SO_LastParamAutoLoad, true);
    settings->SetLinesInfo((home / "zonari.lines").string());
    const std::string settingsBefore = ReadWholeFile(home / "zonari.ini");
    TAppEnvironment env = Environment();
    env.UseLastLines = false;
    TAppLifetime life(env);
    ASSERT_TRUE(life.Start());
    EXPECT_EQ(local->ChildCount(), 0u);
    local->AddCom(5, 9600, PT_Velta, true);
    life.Close();
    EXPECT_EQ(ReadWholeFile(home / "zonari.lines"), OneLine);
    EXPECT_EQ(ReadWholeFile(home / "zonari.ini"), settingsBefore);
}

// No Start is needed. Destroy calls its writer once while saving is allowed, and the settings file
// remains. After SetDontSave the writer is not called and the settings file is deleted.
TEST_F(AppLifetime, DestroyDeletesTheSettingsFileWhenNothingMayBeSaved) {
    settings->SetOption(SO_ColorEnable, true);
    int written = 0;
    TAppLifetime life(Environment());
    life.Destroy([&] { ++written; });
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(fs::exists(home / "zonari.ini"));
    settings->SetDontSave();
    life.Destroy([&] { ++written; });
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(fs::exists(home / "zonari.ini"));
}

} // namespace
