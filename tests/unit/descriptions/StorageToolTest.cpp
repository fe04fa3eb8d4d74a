// zonari-storage run as a program, the way the build and an engineer use it.
#include "descriptions/StateFile.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "support/DataPaths.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

class StorageTool : public ::testing::Test {
protected:
    int Run(const std::string& args) {
        const std::string cmd = "'" + (BinFolder() / "zonari-storage").string() + "' " + args +
                                " 2>'" + (FDir / "stderr").string() + "'";
        const int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string P(const char* name) const { return "'" + (FDir / name).string() + "'"; }

    TTempFolder FTemp;
    const std::filesystem::path FDir = FTemp.Path();
};

} // namespace

TEST_F(StorageTool, PackAndUnpackWithAnotherKey) {
    const std::string json = (SourceFolder() / "data" / "storage.json").string();
    ASSERT_EQ(Run("pack '" + json + "' " + P("s.bin") + " --key 'Другой ключ хранилища!!'"), 0);
    TStorage withDefault;
    EXPECT_FALSE(LoadStorageFile((FDir / "s.bin").string(), withDefault));
    TStorage withKey;
    EXPECT_TRUE(LoadStorageFile((FDir / "s.bin").string(), withKey, "Другой ключ хранилища!!"));

    ASSERT_EQ(Run("unpack " + P("s.bin") + " " + P("s.json") + " --key 'Другой ключ хранилища!!'"),
              0);
    EXPECT_EQ(nlohmann::json::parse(ReadWholeFile(FDir / "s.json")),
              nlohmann::json::parse(ReadWholeFile(json)));
    EXPECT_NE(Run("unpack " + P("s.bin")), 0);
}

TEST_F(StorageTool, RefusesAnInvalidDocument) {
    WriteWholeFile(FDir / "bad.json", R"({"params": [], "devices": [{"id": -4, "elements": []}]})");
    EXPECT_EQ(Run("pack " + P("bad.json") + " " + P("bad.bin")), 1);
    EXPECT_FALSE(std::filesystem::exists(FDir / "bad.bin"));
    EXPECT_NE(ReadWholeFile(FDir / "stderr").find("not a valid storage document"),
              std::string::npos);
    EXPECT_EQ(Run("pack " + P("missing.json") + " " + P("x.bin")), 1);
    EXPECT_EQ(Run("frobnicate"), 2);
    EXPECT_EQ(Run("pack onlyone"), 2);
}

TEST_F(StorageTool, EnvelopeAndOpenBothVersions) {
    const std::string xml = (SourceFolder() / "data" / "states.xml").string();
    ASSERT_EQ(Run("envelope '" + xml + "' " + P("v1.xml") + " --version 01.01"), 0);
    EXPECT_EQ(ReadWholeFile(FDir / "v1.xml").substr(0, 33), StateFileHeader0101);
    ASSERT_EQ(Run("open " + P("v1.xml") + " " + P("v1.out")), 0);
    EXPECT_EQ(ReadWholeFile(FDir / "v1.out"), ReadWholeFile(xml));

    ASSERT_EQ(
        Run("envelope '" + xml + "' " + P("v2.xml") + " --state-key 'ключ номер два, 24 знака'"),
        0);
    EXPECT_EQ(ReadWholeFile(FDir / "v2.xml").substr(0, 33), StateFileHeader0201);
    ASSERT_EQ(
        Run("open " + P("v2.xml") + " " + P("v2.out") + " --state-key 'ключ номер два, 24 знака'"),
        0);
    TStateTables tables;
    EXPECT_TRUE(tables.LoadFromXml(ReadWholeFile(FDir / "v2.out")));
    EXPECT_EQ(tables.FindState(UnitTypeLoop, 4)->Name, "ПОЖАР");

    EXPECT_EQ(Run("envelope '" + xml + "' " + P("v3.xml") + " --version 03.00"), 2);
    WriteWholeFile(FDir / "junk.xml", "KORDO VeltaPro  FileVersion 07.07 and so on");
    EXPECT_EQ(Run("open " + P("junk.xml")), 1);
    EXPECT_NE(ReadWholeFile(FDir / "stderr").find("FileVersion 07.07"), std::string::npos);
}
