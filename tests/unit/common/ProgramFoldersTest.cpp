/*
 * Tests how TProgramFolders turns a TFolderEnvironment and an optional velta.ini into the
 * program's folders, and which of those folders it creates on disk. SetUp builds a program folder
 * "prog/" in a temporary folder and answers environment lookups from a lambda. Each test writes
 * velta.ini beside the program, constructs TProgramFolders, compares the returned paths and then
 * checks the disk with Folders(). The SystemEnvironment tests read the real process instead,
 * through scoped ZONARI_HOME and ZONARI_REGISTRY variables and /proc/self/exe.
 */
#include "common/ProgramFolders.h"

#include "support/EnvironmentScope.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

// A program home "prog/" inside a temporary folder, with the user's folder beside it.
class ProgramFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(FTmp.File("prog"));
        FEnv.ProgramFolder = FTmp.Folder() + "prog/";
        FEnv.ProgramFileName = "zonari";
        FEnv.HostName = "station7";
        FEnv.LocalIP = "10.1.2.3";
        FEnv.UserFolder = FTmp.Folder() + "user/Kordo/";
        // Only "ROOT" has a value, so the "environment" location type can expand %ROOT% to
        // <tmp>/env. Every other name reads as unset.
        FEnv.Environment = [this](const std::string& name) -> std::optional<std::string> {
            if (name == "ROOT") {
                return FTmp.Folder() + "env";
            }
            return std::nullopt;
        };
    }

    // The program folder ends in "/", so names such as "velta.ini" are appended without a
    // separator.
    std::string Prog() const { return FEnv.ProgramFolder; }
    void WriteVeltaIni(const std::string& text) { WriteWholeFile(Prog() + "velta.ini", text); }

    // Every folder below the temporary folder, as paths relative to it.
    std::set<std::string> Folders() const {
        std::set<std::string> found;
        // The walk includes nested levels, so a created "prog/zonari-logs" shows up as its own
        // entry beside "prog".
        for (const auto& entry : fs::recursive_directory_iterator(FTmp.Folder())) {
            if (entry.is_directory()) {
                found.insert(fs::relative(entry.path(), FTmp.Folder()).string());
            }
        }
        return found;
    }

    TTempFolder FTmp;
    TFolderEnvironment FEnv;
};

// With no velta.ini every location falls back to a fixed name under the program folder.
// Constructing creates no folder, and the configuration file is not written.
TEST_F(ProgramFoldersTest, NothingConfiguredGivesTheFixedFoldersAndCreatesOnlyTheLogFolder) {
    const TProgramFolders folders(FEnv);
    EXPECT_EQ(folders.ConfigFilePath(), Prog() + "velta.ini");
    EXPECT_FALSE(folders.Config().ConfFileExist());
    EXPECT_EQ(folders.LangFolder(), Prog() + "Lang/");
    EXPECT_EQ(folders.XmlFolder(), Prog());
    EXPECT_EQ(folders.DocFolder(), Prog() + "Doc/");
    EXPECT_EQ(folders.DataFolder(), Prog() + "Data/");
    EXPECT_EQ(folders.ConfFolder(), Prog());
    EXPECT_EQ(folders.TmpFolder(), Prog() + "temp/");
    EXPECT_EQ(folders.LogLocation(), Prog());
    // This is checked before LogFolder() is called, which shows that the log folder is made on
    // that call and not by the constructor.
    EXPECT_EQ(Folders(), (std::set<std::string>{"prog"}));
    EXPECT_EQ(folders.LogFolder(), Prog() + "zonari-logs/");
    EXPECT_EQ(Folders(), (std::set<std::string>{"prog", "prog/zonari-logs"}));
    EXPECT_FALSE(fs::exists(Prog() + "velta.ini"));
}

TEST_F(ProgramFoldersTest, StaticLocationBesideTheProgramIsCreated) {
    // Backslash separators and CRLF line ends are both accepted. "..\Texts\" is resolved against
    // the program folder, which gives <tmp>/Texts/.
    WriteVeltaIni("[Path]\r\nLangLocationType=static\r\nLangLocation=..\\Texts\\\r\n");
    const TProgramFolders folders(FEnv);
    EXPECT_EQ(folders.LangFolder(), FTmp.Folder() + "Texts/");
    EXPECT_TRUE(fs::is_directory(FTmp.Folder() + "Texts"));
    // The file exists, so the other locations are created as well.
    EXPECT_TRUE(fs::is_directory(Prog() + "Doc"));
    EXPECT_TRUE(fs::is_directory(Prog() + "Data"));
}

TEST_F(ProgramFoldersTest, LocationTypeTable) {
    struct TCase {
        const char* Word;
        ELocationType Type;
    };
    // Only the exact lowercase words map to their types. Other case, a leading space, the empty
    // string and unknown words all give LOC_DEFAULT.
    const TCase cases[] = {
        {"static", LOC_STATIC},           {"pcname", LOC_PCNAME},   {"pcip", LOC_PCIP},
        {"environment", LOC_ENVIRONMENT}, {"user", LOC_USER},       {"default", LOC_DEFAULT},
        {"Default", LOC_DEFAULT},         {"STATIC", LOC_DEFAULT},  {"", LOC_DEFAULT},
        {" static", LOC_DEFAULT},         {"unknown", LOC_DEFAULT},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(LocationTypeOf(c.Word), c.Type) << c.Word;
    }
}

TEST_F(ProgramFoldersTest, EachLocationType) {
    // Each key tries one type. pcname appends the host name, pcip appends the local IP,
    // environment expands %ROOT%, user places the value under the user folder, and default ignores
    // the value.
    WriteVeltaIni("[Path]\n"
                  "LangLocationType=default\nLangLocation=./Texts/\n"
                  "DocLocationType=pcname\nDocLocation=docs/\n"
                  "XMLLocationType=pcip\nXMLLocation=xml/\n"
                  "DataLocationType=environment\nDataLocation=%ROOT%/data/\n"
                  "ConfLocationType=user\nConfLocation=conf/\n"
                  "LogLocationType=STATIC\nLogLocation=/nowhere/\n");
    const TProgramFolders folders(FEnv);
    EXPECT_EQ(folders.LangFolder(), Prog() + "Lang/"); // "default": the value is not used
    // Worked example: "docs/" under prog/, then HostName "station7", then "/", giving
    // prog/docs/station7/.
    EXPECT_EQ(folders.DocFolder(), Prog() + "docs/station7/");
    EXPECT_EQ(folders.XmlFolder(), Prog() + "xml/10.1.2.3/");
    EXPECT_EQ(folders.DataFolder(), FTmp.Folder() + "env/data/");
    EXPECT_EQ(folders.ConfFolder(), FTmp.Folder() + "user/Kordo/conf/");
    EXPECT_EQ(folders.LogLocation(), Prog()); // "STATIC" is not "static"
    // velta.ini exists, so every resolved location is created, including the ones built from the
    // host, the IP and the environment.
    for (const std::string& folder :
         {folders.LangFolder(), folders.DocFolder(), folders.XmlFolder(), folders.DataFolder(),
          folders.ConfFolder()}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
}

TEST_F(ProgramFoldersTest, AbsoluteValuesAndValuesWithoutTrailingSlash) {
    const std::string logs = FTmp.Folder() + "Logs";
    // Absolute values are used as they stand. LogLocation keeps a value that lacks its trailing
    // "/".
    WriteVeltaIni("[Path]\nXMLLocationType=static\nXMLLocation=" + FTmp.Folder() +
                  "abs/\nLogLocationType=static\nLogLocation=" + logs +
                  "\nDocLocationType=static\nDocLocation=/\n");
    const TProgramFolders folders(FEnv);
    EXPECT_EQ(folders.XmlFolder(), FTmp.Folder() + "abs/");
    EXPECT_EQ(folders.LogLocation(), logs);
    // The folder name joins the last folder name of a value without "/".
    EXPECT_EQ(folders.LogFolder(), logs + "zonari-logs/");
    EXPECT_TRUE(fs::is_directory(logs + "zonari-logs"));
    EXPECT_EQ(folders.DocFolder(), "/");
}

TEST_F(ProgramFoldersTest, TemporaryFolderComesFromBufDirForTypeZero) {
    // With only [BufPth] BufDir set, the temporary folder is BufDir. The second write replaces the
    // whole file, so BufDir is gone, and a static type with no TMPLocation gives prog/TMP/.
    WriteVeltaIni("[BufPth]\nBufDir=" + FTmp.Folder() + "buf/\n");
    EXPECT_EQ(TProgramFolders(FEnv).TmpFolder(), FTmp.Folder() + "buf/");
    WriteVeltaIni("[Path]\nTMPLocationType=static\n");
    EXPECT_EQ(TProgramFolders(FEnv).TmpFolder(), Prog() + "TMP/");
}

TEST_F(ProgramFoldersTest, UserConfigurationIsCopiedFromBesideTheProgram) {
    // The "user" registry type puts the configuration under UserFolder plus RegistryBasePath. The
    // copy beside the program is copied there because none exists yet, and its settings apply.
    FEnv.RegistryLocationType = "user";
    FEnv.RegistryBasePath = "Cfg/";
    WriteVeltaIni("[Path]\nLangLocationType=static\nLangLocation=../Texts/\n"
                  "[Language]\nActiveLanguage=2\n");
    const TProgramFolders folders(FEnv);
    EXPECT_EQ(folders.ConfigFilePath(), FEnv.UserFolder + "Cfg/velta.ini");
    EXPECT_TRUE(folders.Config().ConfFileExist());
    EXPECT_EQ(folders.Config().ActiveLanguage(), 2);
    EXPECT_EQ(folders.LangFolder(), FTmp.Folder() + "Texts/");
    EXPECT_EQ(ReadWholeFile(folders.ConfigFilePath()), ReadWholeFile(Prog() + "velta.ini"));

    // Once it exists, the copy beside the program is not looked at again.
    WriteVeltaIni("[Language]\nActiveLanguage=3\n");
    // The user copy still holds ActiveLanguage=2, so the rewritten file beside the program has no
    // effect.
    EXPECT_EQ(TProgramFolders(FEnv).Config().ActiveLanguage(), 2);
}

TEST_F(ProgramFoldersTest, ConfigurationPathWithoutTrailingSlash) {
    FEnv.RegistryLocationType = "static";
    FEnv.RegistryBasePath = FTmp.Folder() + "Conf";
    const TProgramFolders folders(FEnv);
    // The base path and the file name are joined without a separator: "<tmp>/Conf" + "velta.ini".
    EXPECT_EQ(folders.ConfigFilePath(), FTmp.Folder() + "Confvelta.ini");
}

TEST_F(ProgramFoldersTest, ConfigurationFolderThatCannotBeMadeFallsBackToTheProgramFolder) {
    // A plain file at "blocker" makes "blocker/sub/" impossible to create. The configuration path
    // falls back to the program folder, and that file is still read.
    WriteWholeFile(FTmp.File("blocker"), "a file, not a folder");
    FEnv.RegistryLocationType = "static";
    FEnv.RegistryBasePath = FTmp.Folder() + "blocker/sub/";
    WriteVeltaIni("[Language]\nActiveLanguage=2\n");
    const TProgramFolders folders(FEnv);
    EXPECT_EQ(folders.ConfigFilePath(), Prog() + "velta.ini");
    EXPECT_EQ(folders.Config().ActiveLanguage(), 2);
}

TEST_F(ProgramFoldersTest, LogFolderComesBackAfterRemoval) {
    const TProgramFolders folders(FEnv);
    const std::string log = folders.LogFolder();
    fs::remove_all(log);
    // LogFolder() checks the folder on every call, so it makes the folder again after removal and
    // returns the same path.
    EXPECT_EQ(folders.LogFolder(), log);
    EXPECT_TRUE(fs::is_directory(log));
}

TEST_F(ProgramFoldersTest, EveryProgramLogsIntoOneFolderBesideItsOwnFile) {
    // The program file lies in the program folder; the log folder must not be it.
    for (const std::string name : {"zonari", "zonari-cli", "zonari-logs.exe"}) {
        FEnv.ProgramFileName = name;
        // A file with the program's name is placed beside it. The log folder stays "zonari-logs/"
        // even when the program file is named "zonari-logs.exe".
        WriteWholeFile(Prog() + name, "an executable");
        const std::string folder = TProgramFolders(FEnv).LogFolder();
        EXPECT_EQ(folder, Prog() + "zonari-logs/") << name;
        EXPECT_TRUE(fs::is_directory(folder)) << name;
    }
}

TEST(SystemEnvironment, HomeAndRegistryComeFromTheEnvironment) {
    TTempFolder tmp;
    WriteWholeFile(tmp.File("reg.ini"),
                   "[SOFTWARE\\KORDO\\VELTA_PRO]\nLocationType=static\nBasePath=conf/\n");
    // ZONARI_HOME sets the program folder with a "/" appended. ZONARI_REGISTRY names the file from
    // which LocationType and BasePath are read.
    TEnvironmentScope home("ZONARI_HOME", tmp.Folder() + "home");
    TEnvironmentScope registry("ZONARI_REGISTRY", tmp.File("reg.ini"));
    const TFolderEnvironment env = SystemEnvironment();
    EXPECT_EQ(env.ProgramFolder, tmp.Folder() + "home/");
    EXPECT_EQ(env.RegistryLocationType, "static");
    EXPECT_EQ(env.RegistryBasePath, "conf/");
    EXPECT_FALSE(env.ProgramFileName.empty());
    EXPECT_EQ(env.UserFolder.substr(env.UserFolder.size() - 7), "/Kordo/");
}

TEST(SystemEnvironment, ProgramFolderOfTheExecutable) {
    const char* home = std::getenv("ZONARI_HOME");
    // ZONARI_HOME takes precedence over the executable's folder, so the comparison with
    // /proc/self/exe only holds when it is unset or empty.
    if (home != nullptr && *home != '\0') {
        GTEST_SKIP() << "ZONARI_HOME is set";
    }
    EXPECT_EQ(DetectProgramFolder(),
              fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
    EXPECT_EQ(DetectProgramFileName(), fs::read_symlink("/proc/self/exe").filename().string());
}

} // namespace
