// The description files the build ships: they open with the built-in keys and hold what
// the device model needs.
#include "descriptions/RC5.h"
#include "descriptions/StateFile.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "support/DataPaths.h"
#include "support/FileContent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

namespace {

class SampleStorage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadStorageFile((BinFolder() / "zonari.bin").string(), FStorage))
            << BinFolder();
    }
    TStorage FStorage;
};

} // namespace

TEST_F(SampleStorage, UnpacksToTheSourceDocument) {
    const std::string file = ReadWholeFile(BinFolder() / "zonari.bin");
    const auto document =
        UnpackStorageFile(std::vector<std::uint8_t>(file.begin(), file.end()),
                          TRC5W32::FromText(DefaultStorageKeyText, DescriptionCipherRounds));
    ASSERT_TRUE(document);
    EXPECT_EQ(nlohmann::json::parse(*document),
              nlohmann::json::parse(ReadWholeFile(SourceFolder() / "data" / "storage.json")));
}

// Every element of every device version builds: static elements find a block with a
// fitting version, dynamic loops find their table.
TEST_F(SampleStorage, EveryElementResolves) {
    std::set<std::uint16_t> kinds;
    std::set<int> dynamicLevels;
    for (int type = 0; type <= 12; ++type) {
        ASSERT_TRUE(FStorage.IsSupportedDevice(type)) << type;
    }
    for (const auto& [type, device] : FStorage.Devices()) {
        for (const auto& [version, elements] : device->FVersionMap) {
            for (const auto& e : elements) {
                kinds.insert(e.ElementType);
                if (e.ElementType == 2045) {
                    dynamicLevels.insert(e.MaxCmdLevel);
                    EXPECT_TRUE(
                        FStorage.Tables().contains(static_cast<std::uint32_t>(e.ParamSetID)));
                    continue;
                }
                ASSERT_TRUE(FStorage.ContainsParam(e.ElementType, e.ParamSetID))
                    << "device " << type << " v" << version << " element " << e.ID;
                EXPECT_FALSE(
                    FStorage.GetParamList(e.ElementType, e.ParamSetID, e.MaxCmdLevel).empty())
                    << "device " << type << " v" << version << " element " << e.ID;
            }
        }
    }
    EXPECT_EQ(kinds, (std::set<std::uint16_t>{3, 8, 9, 30, 2045}));
    EXPECT_EQ(dynamicLevels, (std::set<int>{CT_2x, CT_5x, CT_8x, CT_8xV}));
}

TEST_F(SampleStorage, EveryRowKindAsBaseAndExtendedRow) {
    std::set<std::pair<int, bool>> seen;
    for (const auto& [id, table] : FStorage.Tables()) {
        for (const auto& [blockId, block] : table->FTypeElementMap) {
            for (const auto& [version, rows] : block->FParamVersion) {
                for (const auto& row : rows) {
                    EXPECT_LE(row.ElementParamType, EPT_87);
                    seen.insert({row.ElementParamType, row.IsDefault});
                }
            }
        }
    }
    EXPECT_EQ(seen.size(), 10u);
}

TEST_F(SampleStorage, SensorChannelsAndVersionedLoopTypes) {
    EXPECT_TRUE(FStorage.ContainsParam(210, 81));
    EXPECT_TRUE(FStorage.ContainsParam(210, 83));
    // A type version between two stored ones takes the lower.
    EXPECT_EQ(FStorage.GetParamList(210, 12, 149).size(), 2u);
    EXPECT_EQ(FStorage.GetParamList(210, 12, 150).size(), 4u);
    // The sensor-state row of the channels asks for parameter type 30.
    const auto rows = FStorage.GetParamList(210, 81, 150);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].ElementParamType, EPT_87);
    EXPECT_EQ(rows[0].ElementParams, (std::vector<std::uint8_t>{30, 0, 2}));
    // The firmware versions of one device type pick different element sets.
    EXPECT_EQ(FStorage.GetElementList(1, 50).size(), 2u);
    EXPECT_EQ(FStorage.GetElementList(1, 115).size(), 3u);
}

TEST(SampleStates, EnvelopedFileOpensWithTheDefaultKeys) {
    TStateTables tables;
    std::string error;
    // The program folder holds no plain file, so CrParam.xml is read.
    ASSERT_FALSE(std::filesystem::exists(BinFolder() / PlainStateFileName));
    ASSERT_TRUE(LoadStateTablesFromFolder(BinFolder().string(), tables, {}, &error)) << error;
    EXPECT_EQ(ReadWholeFile(BinFolder() / "CrParam.xml").substr(0, 33), StateFileHeader0201);
    // Loop codes including those a hooked loop reports, reader codes of the reader row,
    // relay and door codes.
    for (int code : {1, 2, 3, 4, 5, 0xC7, 0x98, 0x2F}) {
        EXPECT_NE(tables.FindState(UnitTypeLoop, code), nullptr) << code;
    }
    for (int code : {30, 25, 219}) {
        EXPECT_NE(tables.FindState(UnitTypeReader, code), nullptr) << code;
    }
    EXPECT_NE(tables.FindState(UnitTypeRelay, 1), nullptr);
    EXPECT_NE(tables.FindState(UnitTypeDoor, 42), nullptr);
    EXPECT_NE(tables.FindEvent(3), nullptr);
}
