// Every device version and every dynamic loop type of the shipped sample storage builds
// into the elements and rows its description lists.
#include "ElementBuilderFixture.h"
#include "common/AssertionFailure.h"
#include "descriptions/ElementBuilder.h"
#include "descriptions/dynamicShleif.h"
#include "support/DataPaths.h"
#include "support/FileContent.h"
#include "support/LangDataModule.h"

#include <algorithm>
#include <set>

namespace {

class ElementBuilderSample : public TBuilderFixture {
protected:
    void SetUp() override {
        TBuilderFixture::SetUp();
        // The sample's name keys have their texts in the shipped language file.
        TLangDataModule::CreateInstance((SourceFolder() / "data" / "lang").string() + "/", 1);
        TStorage::GetInstance().Clear();
        ASSERT_TRUE(TStorage::GetInstance().LoadFromText(
            ReadWholeFile(SourceFolder() / "data" / "storage.json")));
    }

    static bool HasFittingVersion(const TElementBlock& block, std::int32_t version) {
        for (const auto& entry : block.FParamVersion) {
            if (entry.first == 0 || static_cast<std::int64_t>(entry.first) <= version) {
                return true;
            }
        }
        return false;
    }

    void TearDown() override {
        TLangDataModule::ReleaseInstance();
        TBuilderFixture::TearDown();
    }

    // Rows of a parameter block as the storage lists them: (base, extended) counts.
    static std::pair<std::size_t, std::size_t> Expected(std::int32_t table, std::int32_t block,
                                                        std::int32_t version) {
        std::pair<std::size_t, std::size_t> counts{0, 0};
        for (const TParamDescriptor& row :
             TStorage::GetInstance().GetParamList(table, block, version)) {
            ++(row.IsDefault ? counts.first : counts.second);
        }
        return counts;
    }
};

TEST_F(ElementBuilderSample, EveryDeviceVersionBuilds) {
    std::set<std::uint16_t> kinds;
    for (const auto& [type, device] : TStorage::GetInstance().Devices()) {
        for (const auto& [version, descriptors] : device->FVersionMap) {
            SCOPED_TRACE("device " + std::to_string(type) + " version " + std::to_string(version));
            auto built = TDeviceBuilder::GetInstance().BuildDevice(
                kDevice, kAdapter, 1, static_cast<std::int32_t>(type),
                static_cast<std::int32_t>(version), nullptr);
            ASSERT_EQ(built->ChildCount(), descriptors.size());
            for (std::size_t i = 0; i < descriptors.size(); ++i) {
                const TElementDescriptor& d = descriptors[i];
                auto* element = dynamic_cast<TDeviceElement*>(built->Child(i));
                ASSERT_NE(element, nullptr);
                EXPECT_EQ(element->TreeID(), d.ID);
                EXPECT_EQ(element->ElementType(), d.ElementType);
                EXPECT_FALSE(element->name().empty());
                kinds.insert(d.ElementType);
                if (d.ElementType == DynamicElementType) {
                    EXPECT_EQ(element->AvailableCount(), 0u);
                    continue;
                }
                const auto expected = Expected(d.ElementType, d.ParamSetID, d.MaxCmdLevel);
                EXPECT_EQ(element->BaseParamList().size(), expected.first) << "element " << d.ID;
                EXPECT_EQ(element->ExtendParamList().size(), expected.second) << "element " << d.ID;
            }
        }
    }
    // The sample exercises every element kind.
    EXPECT_EQ(kinds, (std::set<std::uint16_t>{3, 8, 9, 30, 2045}));
    // Building sends nothing.
    EXPECT_TRUE(FSource->FCommands.empty());
}

// Every loop type of every dynamic table, at the command level the sample gives it.
TEST_F(ElementBuilderSample, EveryDynamicLoopTypeBuildsItsRows) {
    std::set<int> levels;
    std::set<std::pair<std::int32_t, std::int32_t>> seen; // (table, level)
    for (const auto& [type, device] : TStorage::GetInstance().Devices()) {
        for (const auto& [version, descriptors] : device->FVersionMap) {
            for (const TElementDescriptor& d : descriptors) {
                if (d.ElementType != DynamicElementType ||
                    !seen.insert({d.ParamSetID, d.MaxCmdLevel}).second) {
                    continue;
                }
                levels.insert(d.MaxCmdLevel);
                const auto& blocks =
                    TStorage::GetInstance().Tables().at(d.ParamSetID)->FTypeElementMap;
                for (const auto& [blockID, block] : blocks) {
                    for (const auto& [blockVersion, rows] : block->FParamVersion) {
                        // Only a loop with type versions reads rows of the version it is told.
                        if (d.MaxCmdLevel != CT_8xV &&
                            blockVersion != block->FParamVersion.begin()->first) {
                            continue;
                        }
                        SCOPED_TRACE("table " + std::to_string(d.ParamSetID) + " type " +
                                     std::to_string(blockID) + " level " +
                                     std::to_string(d.MaxCmdLevel) + " version " +
                                     std::to_string(blockVersion));
                        const std::uint8_t n = static_cast<std::uint8_t>(d.ID);
                        TDynamicShleif loop(d.ID, "", d.ParamSetID, d.MaxCmdLevel);
                        loop.SetID(kAdapter, kDevice);
                        FSource->FCommands.clear();
                        ASSERT_TRUE(loop.update(false));
                        const std::int32_t rowVersion =
                            d.MaxCmdLevel == CT_8xV ? static_cast<std::int32_t>(blockVersion)
                                                    : d.MaxCmdLevel;
                        const auto t = static_cast<std::uint8_t>(blockID);
                        const TStringBytes typeAnswer =
                            d.MaxCmdLevel == CT_8x || d.MaxCmdLevel == CT_8xV
                                ? TStringBytes{0x58, 0x01, n, 1, 1, t}
                                : TStringBytes{0x3A, 0x01, t};
                        const TStringBytes versionAnswer{
                            0x58,
                            0x12,
                            n,
                            4,
                            2,
                            static_cast<std::uint8_t>(blockVersion),
                            static_cast<std::uint8_t>(blockVersion >> 8)};
                        auto answerAll = [&] {
                            FSource->Answer(0, typeAnswer);
                            if (d.MaxCmdLevel == CT_8xV) {
                                FSource->Answer(1, versionAnswer);
                            }
                        };
                        if (!HasFittingVersion(*block, rowVersion)) {
                            // A block without a version for this level: the storage's
                            // assertion, and the loop's update is over all the same.
                            EXPECT_THROW(answerAll(), EAssertionFailed);
                            EXPECT_FALSE(loop.IsUpdate());
                            continue;
                        }
                        answerAll();
                        EXPECT_FALSE(loop.IsUpdate());
                        EXPECT_EQ(loop.Type(), static_cast<std::int32_t>(blockID));
                        EXPECT_EQ(loop.ElementType(), 3);
                        const auto expected =
                            Expected(d.ParamSetID, static_cast<std::int32_t>(blockID), rowVersion);
                        EXPECT_EQ(loop.BaseParamList().size(), expected.first);
                        EXPECT_EQ(loop.ExtendParamList().size(), expected.second);
                        if (d.MaxCmdLevel == CT_8xV) {
                            EXPECT_EQ(loop.AvailableCount(), rows.size());
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(levels, (std::set<int>{CT_2x, CT_5x, CT_8x, CT_8xV}));
}

// The names of devices built before a language switch follow it: device, element and row
// names read in the new language at once, and in the old one after switching back.
TEST_F(ElementBuilderSample, NamesFollowALanguageSwitch) {
    std::vector<std::unique_ptr<TDevice>> devices;
    for (const auto& [type, device] : TStorage::GetInstance().Devices()) {
        for (const auto& [version, descriptors] : device->FVersionMap) {
            devices.push_back(TDeviceBuilder::GetInstance().BuildDevice(
                kDevice, kAdapter, 1, static_cast<std::int32_t>(type),
                static_cast<std::int32_t>(version), nullptr));
        }
    }
    const auto names = [&devices] {
        std::vector<std::string> all;
        for (const auto& device : devices) {
            all.push_back(device->NameOnly());
            for (std::size_t i = 0; i < device->ChildCount(); ++i) {
                auto* element = dynamic_cast<TDeviceElement*>(device->Child(i));
                all.push_back(element->name());
                for (const auto* list : {&element->BaseParamList(), &element->ExtendParamList()}) {
                    for (const auto& row : *list) {
                        all.push_back(row->Name());
                    }
                }
            }
        }
        return all;
    };
    const auto russian = [](const std::string& text) {
        // Cyrillic letters are U+0400..U+04FF: lead bytes 0xD0..0xD3 in UTF-8.
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0xD0 && byte <= 0xD3;
        });
    };
    const std::vector<std::string> before = names();
    ASSERT_GT(before.size(), devices.size());
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), russian));

    TLangDispatcher& languages = TLangDataModule::GetInstance().MainLangDispatcher();
    ASSERT_TRUE(languages.SetActiveLanguage(2));
    const std::vector<std::string> english = names();
    ASSERT_EQ(english.size(), before.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        EXPECT_FALSE(english[i].empty()) << before[i];
        EXPECT_FALSE(russian(english[i])) << english[i];
    }

    ASSERT_TRUE(languages.SetActiveLanguage(1));
    EXPECT_EQ(names(), before);
}

} // namespace
