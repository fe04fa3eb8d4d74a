// The folder rules of an installed program: the same locations, with the fixed results
// moved out of the read-only program folder.

#include "common/ProgramFolders.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

// <tmp>/prefix/bin holds the program, <tmp>/prefix/share/zonari its data files; the user's
// XDG folders are <tmp>/config, <tmp>/state and <tmp>/run.
class InstalledFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(FTmp.File("prefix/bin"));
        fs::create_directories(FTmp.File("prefix/share/zonari"));
        FEnv.ProgramFolder = FTmp.Folder() + "prefix/bin/";
        FEnv.ProgramFileName = "zonari";
        FEnv.HostName = "station7";
        FEnv.UserFolder = FTmp.Folder() + "user/Kordo/";
        FEnv.Environment = [](const std::string&) { return std::nullopt; };
        FEnv.Layout.Installed = true;
        FEnv.Layout.ProgramFolder = FEnv.ProgramFolder;
        FEnv.Layout.ShareFolder = Share();
        FEnv.Layout.ConfigFolder = FTmp.Folder() + "config/zonari/";
        FEnv.Layout.StateFolder = FTmp.Folder() + "state/zonari/";
        FEnv.Layout.TempFolder = FTmp.Folder() + "run/zonari/";
    }

    std::string Share() const { return FTmp.Folder() + "prefix/share/zonari/"; }

    // Every file and folder under the prefix, relative to it.
    std::set<std::string> PrefixEntries() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(FTmp.File("prefix"))) {
            found.insert(fs::relative(entry.path(), FTmp.File("prefix")).string());
        }
        return found;
    }

    TTempFolder FTmp;
    TFolderEnvironment FEnv;
};

TEST_F(InstalledFoldersTest, FixedFoldersMoveToShareConfigStateAndRuntime) {
    const std::set<std::string> before = PrefixEntries();
    const TProgramFolders folders(FEnv);
    EXPECT_EQ(folders.ProgramFolder(), FTmp.Folder() + "prefix/bin/");
    EXPECT_EQ(folders.ConfigFilePath(), FTmp.Folder() + "config/zonari/velta.ini");
    EXPECT_EQ(folders.LangFolder(), Share() + "Lang/");
    EXPECT_EQ(folders.XmlFolder(), Share());
    EXPECT_EQ(folders.DocFolder(), Share() + "Doc/");
    EXPECT_EQ(folders.DataFolder(), Share() + "Data/");
    EXPECT_EQ(folders.ConfFolder(), FTmp.Folder() + "config/zonari/");
    EXPECT_EQ(folders.TmpFolder(), FTmp.Folder() + "run/zonari/");
    EXPECT_EQ(folders.LogLocation(), FTmp.Folder() + "state/zonari/");
    EXPECT_FALSE(fs::exists(FTmp.File("state")));
    // The log folder is the state folder itself, made with every missing level.
    EXPECT_EQ(folders.LogFolder(), FTmp.Folder() + "state/zonari/");
    EXPECT_TRUE(fs::is_directory(FTmp.File("state/zonari")));
    EXPECT_EQ(PrefixEntries(), before);
}

TEST_F(InstalledFoldersTest, ShippedCommonConfigurationIsCopiedAndItsLocationsApply) {
    const std::string logs = FTmp.Folder() + "mylogs/";
    WriteWholeFile(Share() + "velta.ini",
                   "[Path]\r\nLogLocationType=static\r\nLogLocation=" + logs + "\r\n");
    const std::set<std::string> before = PrefixEntries();
    const TProgramFolders folders(FEnv);
    EXPECT_TRUE(folders.Config().ConfFileExist());
    EXPECT_NE(ReadWholeFile(FTmp.File("config/zonari/velta.ini")).find("mylogs"),
              std::string::npos);
    EXPECT_EQ(folders.LogLocation(), logs);
    EXPECT_EQ(folders.LogFolder(), logs);
    // The file exists, so the locations are created, but only the writable ones: nothing
    // is made in the installed data folder.
    EXPECT_TRUE(fs::is_directory(FTmp.File("run/zonari")));
    EXPECT_TRUE(fs::is_directory(logs));
    EXPECT_EQ(PrefixEntries(), before);
}

} // namespace
