// This build installed into a temporary prefix, and the installed zonari-cli's demo run
// with HOME and the XDG folders in a temporary folder: it finds its data in
// <prefix>/share/zonari, writes its settings and logs in the XDG folders, and changes
// nothing under the prefix.

#include "ProgramRun.h"
#include "support/DataPaths.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Every file and folder below root with its size and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(root)) {
        return entries;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto stamp = entry.last_write_time().time_since_epoch().count();
        const auto size = entry.is_regular_file() ? entry.file_size() : 0;
        entries[fs::relative(entry.path(), root).string()] =
            std::to_string(size) + "@" + std::to_string(stamp);
    }
    return entries;
}

std::set<std::string> Files(const fs::path& root) {
    std::set<std::string> files;
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.insert(fs::relative(entry.path(), root).string());
        }
    }
    return files;
}

class InstalledProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(BinFolder() / "zonari-cli")) {
            GTEST_SKIP() << "zonari-cli is not built here";
        }
        FBinBefore = WrittenBesideTheBuild();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", "");
        const TProgramRun install = RunProgram(ZONARI_TEST_CMAKE,
                                               {"--install", ZONARI_TEST_BUILD_DIR, "--prefix",
                                                QString::fromStdString(Prefix().string())},
                                               env);
        ASSERT_EQ(install.Exit, 0) << install.Out << install.Err;
    }

    void TearDown() override {
        if (!IsSkipped()) {
            EXPECT_EQ(WrittenBesideTheBuild(), FBinBefore) << "written into the build's bin/";
        }
    }

    // What a program run from the build's bin/ would write there. (Other tests running at
    // the same time write elsewhere; the whole folder is not compared.)
    static std::map<std::string, std::string> WrittenBesideTheBuild() {
        std::map<std::string, std::string> found;
        for (const char* name :
             {"zonari.ini", "registry.ini", "zonari.lines", "velta.ini", "Doc", "Data", "temp"}) {
            const fs::path path = BinFolder() / name;
            if (fs::exists(path)) {
                found[name] = std::to_string(fs::last_write_time(path).time_since_epoch().count());
            }
        }
        return found;
    }

    fs::path Prefix() const { return FTmp.Path() / "prefix"; }
    fs::path User() const { return FTmp.Path() / "user"; }

    // HOME and every XDG folder inside User(); no program home of the portable layout.
    QProcessEnvironment UserEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"ZONARI_HOME", "ZONARI_REGISTRY", "ZONARI_BIN"}) {
            env.remove(name);
        }
        const auto at = [this](const char* sub) {
            return QString::fromStdString((User() / sub).string());
        };
        env.insert("HOME", at("home"));
        env.insert("XDG_CONFIG_HOME", at("config"));
        env.insert("XDG_STATE_HOME", at("state"));
        env.insert("XDG_DATA_HOME", at("data"));
        env.insert("XDG_CACHE_HOME", at("cache"));
        env.insert("XDG_RUNTIME_DIR", at("run"));
        return env;
    }

    TTempFolder FTmp;
    std::map<std::string, std::string> FBinBefore;
};

TEST_F(InstalledProgramTest, PrefixHoldsProgramsDataAndDesktopFiles) {
    const std::set<std::string> files = Files(Prefix());
    for (const char* expected :
         {"bin/zonari", "bin/zonari-cli", "bin/velta-sim", "bin/zonari-storage",
          "share/zonari/zonari.bin", "share/zonari/CrParam.xml", "share/zonari/Lang/zonari.sib",
          "share/zonari/sim/default.json", "share/zonari/sim/hub-demo.json",
          "share/zonari/Doc/zonari-manual.pdf", "share/zonari/Doc/zonari-manual-en.pdf",
          "share/applications/zonari.desktop", "share/metainfo/zonari.metainfo.xml",
          "share/icons/hicolor/scalable/apps/zonari.svg",
          "share/icons/hicolor/48x48/apps/zonari.png",
          "share/icons/hicolor/256x256/apps/zonari.png", "share/doc/zonari/copyright",
          "share/doc/zonari/changelog.gz"}) {
        EXPECT_TRUE(files.count(expected)) << expected;
    }
    // Every page of data/man, compressed.
    const fs::path man = SourceFolder() / "data" / "man";
    for (const auto& page :
         fs::exists(man) ? fs::directory_iterator(man) : fs::directory_iterator()) {
        if (page.path().extension() == ".1") {
            const std::string installed =
                "share/man/man1/" + page.path().filename().string() + ".gz";
            EXPECT_TRUE(files.count(installed)) << installed;
        }
    }
    // And every program has its page.
    for (const std::string& file : files) {
        if (file.starts_with("bin/")) {
            EXPECT_TRUE(files.count("share/man/man1/" + file.substr(4) + ".1.gz")) << file;
        }
    }
    EXPECT_TRUE(fs::is_symlink(Prefix() / "bin" / "zonari") ||
                (fs::status(Prefix() / "bin" / "zonari").permissions() & fs::perms::owner_exec) !=
                    fs::perms::none);
}

TEST_F(InstalledProgramTest, DemoRunsFromTheInstalledFilesAndWritesOnlyTheUsersFolders) {
    const auto prefixBefore = Snapshot(Prefix());
    const TProgramRun demo = RunProgram((Prefix() / "bin" / "zonari-cli").string(),
                                        {"demo", "--seconds", "3", "--json"}, UserEnvironment());
    ASSERT_EQ(demo.Exit, 0) << demo.Out << demo.Err;
    // It found its data: the devices of the demo line are named from the language file and
    // have their elements from the storage file.
    const json tree = json::parse(demo.Out.substr(0, demo.Out.find('\n')));
    int local = 0;
    for (const auto& device : tree["devices"]) {
        if (!device["path"].get<std::string>().starts_with("/0/")) {
            continue;
        }
        ++local;
        EXPECT_NE(device["name"], "Неизвестное устройство") << device.dump();
        EXPECT_TRUE(device["loader"].get<bool>() || !device["elements"].empty()) << device.dump();
    }
    EXPECT_GT(local, 0) << demo.Out;

    EXPECT_EQ(Snapshot(Prefix()), prefixBefore) << "the installed files changed";

    // The event log in the state folder; nothing outside the program's own folders.
    const std::set<std::string> written = Files(User());
    bool eventLog = false;
    for (const std::string& file : written) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(file.starts_with("config/zonari/") || file.starts_with("state/zonari/") ||
                    file.starts_with("run/zonari/"));
        eventLog = eventLog || (file.starts_with("state/zonari/Event_") && file.ends_with(".log"));
    }
    EXPECT_TRUE(eventLog) << demo.Out;
    EXPECT_TRUE(fs::is_directory(User() / "config" / "zonari"));
}

} // namespace

namespace {

// The desktop program's demo, from the installed files, keeps its window settings in the
// configuration folder.
TEST_F(InstalledProgramTest, DesktopDemoWritesItsSettingsIntoTheConfigurationFolder) {
#ifdef ZONARI_TEST_SANITIZED
    GTEST_SKIP() << "the desktop program runs end to end in the plain build only";
#endif
    if (!fs::exists(Prefix() / "bin" / "zonari")) {
        GTEST_SKIP() << "zonari is not built here";
    }
    const auto prefixBefore = Snapshot(Prefix());
    QProcessEnvironment env = UserEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const fs::path shot = User() / "shots" / "main.png";
    fs::create_directories(shot.parent_path());
    const TProgramRun demo = RunProgram(
        (Prefix() / "bin" / "zonari").string(),
        {"--demo", "--screenshot", QString::fromStdString(shot.string()), "--after", "4"}, env);
    ASSERT_EQ(demo.Exit, 0) << demo.Out << demo.Err;
    EXPECT_EQ(Snapshot(Prefix()), prefixBefore) << "the installed files changed";
    std::set<std::string> written = Files(User());
    EXPECT_EQ(written.erase("shots/main.png"), 1u);
    EXPECT_EQ(written.erase("config/zonari/zonari.ini"), 1u);
    for (const std::string& file : written) {
        EXPECT_TRUE(file.starts_with("state/zonari/")) << file;
    }
}

} // namespace
