// The dynamic loop learning its type from the device at every command level.
#include "descriptions/dynamicShleif.h"

#include "ElementBuilderFixture.h"
#include "common/AssertionFailure.h"
#include "core/Device.h"
#include "descriptions/ElementBuilder.h"
#include "descriptions/RealElements.h"
#include "support/LangDataModule.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::uint8_t kLoop = 6;

class DynamicShleif : public TBuilderFixture {
protected:
    std::unique_ptr<TDynamicShleif> Loop(ECMDType level, std::int32_t table = 500) {
        auto loop = std::make_unique<TDynamicShleif>(kLoop, "given", table, level);
        loop->SetID(kAdapter, kDevice);
        loop->SetOnUpdate(TOnFullUpdateElement(this, 1, [this](TDeviceElement*) { ++FUpdates; }));
        loop->SetOnDeviceCallback(TDeviceElementCallBack(
            this, 2, [this](EDeviceElementUpdateState s) { FReports.push_back(s); }));
        return loop;
    }

    TStringBytes Command(std::size_t i) const { return FSource->FCommands.at(i).command; }
    std::size_t Sent() const { return FSource->FCommands.size(); }

    int FUpdates = 0;
    std::vector<EDeviceElementUpdateState> FReports;
};

std::string Text(const char* key) {
    return TLangDataModule::GetInstance().GetTextOrDefault(key);
}

TEST_F(DynamicShleif, StartsUnknown) {
    auto loop = Loop(CT_8x);
    EXPECT_EQ(loop->name(), "Определяется");
    EXPECT_EQ(loop->ElementType(), 2045);
    EXPECT_FALSE(loop->IsGoodType());
    EXPECT_TRUE(loop->isDynamic());
    EXPECT_EQ(loop->GetTypeID(), -1);
    EXPECT_EQ(loop->GetVersionID(), -1);
}

struct LevelCase {
    ECMDType level;
    std::vector<TStringBytes> requests;
    std::vector<TStringBytes> answers; // in request order
    std::size_t rows;                  // rows of the version the level asks for
    TStringBytes firstRowCommand;
    const char* nameSuffix;
};

class DynamicShleifLevel : public DynamicShleif, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(DynamicShleifLevel, LearnsTypeBuildsAndReadsRows) {
    const LevelCase& c = GetParam();
    auto loop = Loop(c.level);
    ASSERT_TRUE(loop->update(true));
    EXPECT_TRUE(loop->IsUpdate());
    ASSERT_EQ(Sent(), c.requests.size());
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
        EXPECT_EQ(Command(i), c.requests[i]);
    }
    EXPECT_EQ(FReports, std::vector{deusStartTypeUpd});

    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        FSource->Answer(i, c.answers[i]);
    }
    EXPECT_EQ(loop->Type(), 12);
    EXPECT_TRUE(loop->IsGoodType());
    EXPECT_EQ(loop->ElementType(), 3);
    EXPECT_EQ(loop->name(), Text("param_voltage") + c.nameSuffix);
    ASSERT_EQ(loop->AvailableCount(), c.rows);
    // Full update: the rows are read right away.
    ASSERT_EQ(Sent(), c.requests.size() + loop->Count());
    EXPECT_EQ(Command(c.requests.size()), c.firstRowCommand);
    EXPECT_EQ(FReports, (std::vector{deusStartTypeUpd, deusStartParamUpd}));
    EXPECT_TRUE(loop->IsUpdate());

    // The last row answer ends the update.
    for (std::size_t i = c.requests.size(); i < Sent(); ++i) {
        FSource->Answer(i, TStringBytes{0x0A, 0x01});
    }
    EXPECT_FALSE(loop->IsUpdate());
    EXPECT_EQ(FUpdates, 1);
    EXPECT_EQ(loop->GetValue(0), "Нет контакта");
}

INSTANTIATE_TEST_SUITE_P(Levels, DynamicShleifLevel,
                         ::testing::Values(
                             // The command level doubles as the parameter version: 1, 2, 3.
                             LevelCase{CT_2x,
                                       {TStringBytes{0x39, kLoop, 0x01}},
                                       {TStringBytes{0x3A, 0x01, 12}},
                                       1,
                                       TStringBytes{0x19, kLoop, 0x00},
                                       ""},
                             LevelCase{CT_5x,
                                       {TStringBytes{0x39, kLoop, 0x01}},
                                       {TStringBytes{0x3A, 0x01, 12, 0}},
                                       2,
                                       TStringBytes{0x19, kLoop, 0x00},
                                       ""},
                             LevelCase{CT_8x,
                                       {TStringBytes{0x57, 0x01, 0, 0, kLoop}},
                                       {TStringBytes{0x58, 0x01, kLoop, 1, 1, 12}},
                                       3,
                                       TStringBytes{0x57, 2, 0, 1, kLoop},
                                       ""},
                             // With the type version: rows of version 150, name with the version.
                             LevelCase{CT_8xV,
                                       {TStringBytes{0x57, 0x01, 0, 0, kLoop},
                                        TStringBytes{0x57, 0x12, 0, 0, kLoop}},
                                       {TStringBytes{0x58, 0x01, kLoop, 1, 1, 12},
                                        TStringBytes{0x58, 0x12, kLoop, 4, 2, 150, 0}},
                                       2,
                                       TStringBytes{0x57, 7, 0, 1, kLoop},
                                       " ver: 1.50"}));

TEST_F(DynamicShleif, VersionTakesBestLowerBlockVersion) {
    auto loop = Loop(CT_8xV);
    ASSERT_TRUE(loop->update(false));
    // Answers may come in any order.
    FSource->Answer(1, TStringBytes{0x58, 0x12, kLoop, 1, 1, 120});
    EXPECT_EQ(loop->AvailableCount(), 0u);
    EXPECT_TRUE(loop->IsUpdate());
    FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop, 4, 1, 12});
    EXPECT_EQ(loop->name(), Text("param_voltage") + " ver: 1.20");
    EXPECT_EQ(loop->AvailableCount(), 1u); // version 100
    // Not a full update: the rows are not read, the update ends.
    EXPECT_EQ(Sent(), 2u);
    EXPECT_FALSE(loop->IsUpdate());
    EXPECT_EQ(FUpdates, 1);
    EXPECT_EQ(FReports, (std::vector{deusStartTypeUpd, deusEndTypeUpd}));
}

struct FailureCase {
    const char* what;
    ECMDType level;
    std::vector<TStringBytes> answers;
};

class DynamicShleifUnknown : public DynamicShleif,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DynamicShleifUnknown, EndsAsUnknownType) {
    const FailureCase& c = GetParam();
    auto loop = Loop(c.level);
    ASSERT_TRUE(loop->update(true));
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
        FSource->Answer(i, c.answers[i]);
    }
    EXPECT_EQ(loop->Type(), 255) << c.what;
    EXPECT_EQ(loop->ElementType(), 0) << c.what;
    EXPECT_EQ(loop->name(), TLangDataModule::GetInstance().unknownDevice()) << c.what;
    EXPECT_EQ(loop->AvailableCount(), 0u) << c.what;
    EXPECT_FALSE(loop->IsUpdate()) << c.what;
    EXPECT_EQ(FUpdates, 1) << c.what;
    EXPECT_EQ(FReports, (std::vector{deusStartTypeUpd, deusEndTypeUpd})) << c.what;
    EXPECT_EQ(Sent(), c.answers.size()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DynamicShleifUnknown,
    ::testing::Values(
        FailureCase{"error answer", CT_2x, {TStringBytes{0x0A, 0x01}}},
        FailureCase{"no answer at level 2x", CT_2x, {TStringBytes{}}},
        FailureCase{"no answer at level 5x", CT_5x, {TStringBytes{}}},
        FailureCase{"no answer at level 8x", CT_8x, {TStringBytes{}}},
        FailureCase{"no answer at level 8xV", CT_8xV, {TStringBytes{}, TStringBytes{}}},
        FailureCase{"type the storage lacks", CT_2x, {TStringBytes{0x3A, 0x01, 14}}},
        FailureCase{"device does not know", CT_8x, {TStringBytes{0x58, 0x01, kLoop, 254, 0}}},
        FailureCase{"other answer kind", CT_8x, {TStringBytes{0x58, 0x07, kLoop, 1, 1, 12}}}));

TEST_F(DynamicShleif, NoAnswerNeverLeavesTheLoopStuck) {
    auto loop = Loop(CT_8xV, 500);
    ASSERT_TRUE(loop->update(true));
    FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop, 1, 1, 13});
    EXPECT_TRUE(loop->IsUpdate());
    // The version request gets no answer: the type stands, the version is unknown.
    FSource->Answer(1, TStringBytes{});
    EXPECT_EQ(loop->Type(), 13);
    EXPECT_EQ(loop->Version(), -1);
    EXPECT_EQ(loop->name(), TLangDataModule::GetInstance().unknownDevice());
    // Version -1 counts as 0, which block 13 has; the row is read at once.
    ASSERT_EQ(loop->AvailableCount(), 1u);
    ASSERT_EQ(Sent(), 3u);
    EXPECT_TRUE(loop->IsUpdate());
    FSource->Answer(2, TStringBytes{});
    EXPECT_FALSE(loop->IsUpdate());
    EXPECT_EQ(loop->GetValue(0), "Нет контакта"); // the row's own command got no answer

    // The next full update asks again.
    ASSERT_TRUE(loop->ForceUpdate(true));
    EXPECT_EQ(Sent(), 5u);
    EXPECT_EQ(loop->AvailableCount(), 0u);
    EXPECT_EQ(loop->name(), "Определяется");
}

TEST_F(DynamicShleif, BlockWithoutFittingVersionEndsTheUpdate) {
    auto loop = Loop(CT_8xV);
    ASSERT_TRUE(loop->update(true));
    FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop, 1, 1, 12});
    // Block 12 has no version 0: the storage's assertion goes on to the data source.
    try {
        FSource->Answer(1, TStringBytes{});
        ADD_FAILURE() << "rows of version 0 built";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "StorageStructs");
    }
    EXPECT_FALSE(loop->IsUpdate());
    EXPECT_EQ(FUpdates, 1);
    EXPECT_EQ(loop->AvailableCount(), 0u);
}

TEST_F(DynamicShleif, GarbledAnswerEndsTheUpdateAndIsReported) {
    auto loop = Loop(CT_8x);
    ASSERT_TRUE(loop->update(true));
    try {
        FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop + 1, 1, 1, 12});
        ADD_FAILURE() << "answer for another loop accepted";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "dynamicShleif");
        EXPECT_EQ(e.Line(), 235);
    }
    EXPECT_FALSE(loop->IsUpdate());
    EXPECT_EQ(loop->Type(), 255);
    EXPECT_EQ(FUpdates, 1);
}

TEST_F(DynamicShleif, UnqueuedRequestEndsAtOnce) {
    auto loop = Loop(CT_8xV);
    FSource->FRefused = {1}; // the version request
    EXPECT_FALSE(loop->update(true));
    EXPECT_FALSE(loop->IsUpdate());
    EXPECT_EQ(FReports, std::vector{deusStartTypeUpd});
    EXPECT_EQ(loop->GetTypeID(), -1);
    EXPECT_EQ(loop->GetVersionID(), -1);

    // At level 8xV the version is not asked when the type request was refused.
    auto other = Loop(CT_8xV);
    const std::size_t before = Sent();
    FSource->FRefused = {FSource->FCalls};
    EXPECT_FALSE(other->update(true));
    EXPECT_EQ(Sent(), before);
    EXPECT_EQ(FSource->FCalls, 3);
}

TEST_F(DynamicShleif, KnownTypeWithoutRowsSendsNothing) {
    auto loop = Loop(CT_2x);
    ASSERT_TRUE(loop->update(false));
    FSource->Answer(0, TStringBytes{0x3A, 0x00, 0x01}); // type 0: not in the table
    ASSERT_EQ(loop->Type(), 255);
    FUpdates = 0;
    const std::size_t before = Sent();
    EXPECT_FALSE(loop->update(false));
    EXPECT_EQ(Sent(), before);
    EXPECT_EQ(FUpdates, 0);
    EXPECT_FALSE(loop->IsUpdate());
}

TEST_F(DynamicShleif, KnownTypeReadsItsRowsWithoutAskingAgain) {
    auto loop = Loop(CT_2x);
    ASSERT_TRUE(loop->update(false));
    FSource->Answer(0, TStringBytes{0x3A, 0x01, 12});
    ASSERT_TRUE(loop->update(false));
    ASSERT_EQ(Sent(), 2u);
    EXPECT_EQ(Command(1), (TStringBytes{0x19, kLoop, 0x00}));
}

// Table 210, types 81 and 83 decode their sensor-state words; type 84 does not.
struct SensorCase {
    std::uint8_t type;
    TStringBytes answer;
    std::function<std::string()> text;
    TColor color;
};

class DynamicShleifSensor : public DynamicShleif,
                            public ::testing::WithParamInterface<SensorCase> {};

TEST_P(DynamicShleifSensor, WordTextAndColour) {
    const SensorCase& c = GetParam();
    auto loop = Loop(CT_8x, 210);
    ASSERT_TRUE(loop->update(true));
    FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop, 1, 1, c.type});
    ASSERT_EQ(loop->Count(), 1u);
    FSource->Answer(1, c.answer);
    EXPECT_EQ(loop->GetValue(0), c.text());
    EXPECT_EQ(loop->GetColor(0), c.color);
}

std::function<std::string()> Keys(std::vector<const char*> keys) {
    return [keys] {
        std::string text;
        for (const char* key : keys) {
            text += (text.empty() ? "" : ", ") + Text(key);
        }
        return text;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Words, DynamicShleifSensor,
    ::testing::Values(
        SensorCase{81, TStringBytes{0x58, 30, kLoop, 9, 2, 0x11, 0x00},
                   Keys({"esscFire", "esscGeneralChangelFailed"}), 0x8000FF},
        // Only the no-link text, but the colour of fire.
        SensorCase{83, TStringBytes{0x58, 30, kLoop, 9, 2, 0x09, 0x00}, Keys({"esscNoLink_PU"}),
                   0x8000FF},
        SensorCase{83, TStringBytes{0x58, 30, kLoop, 9, 2, 0x08, 0x00}, Keys({"esscNoLink_PU"}),
                   0x3C3C80},
        SensorCase{83, TStringBytes{0x58, 30, kLoop, 9, 1, 0x20}, Keys({"esscInitResetFailed"}),
                   0xC80000},
        SensorCase{81, TStringBytes{0x58, 30, kLoop, 9, 2, 0x00, 0x00},
                   [] { return std::string("OK"); }, 0},
        // 0x98 has no character in code page 1251, yet the word keeps it:
        // a fault, not fire (0x3F would set bit 0).
        SensorCase{83, TStringBytes{0x58, 30, kLoop, 9, 1, 0x98}, Keys({"esscNoLink_PU"}),
                   0x3C3C80},
        SensorCase{81, TStringBytes{0x58, 30, kLoop, 9, 2, 0x00, 0x98},
                   Keys({"esscSensorDusty", "esscSensorDirty", "esscSensorLowVoltage"}), 0x3C3C80},
        // Integers reach the row as their decimal text: that number is the word.
        SensorCase{81, TStringBytes{0x58, 30, kLoop, 1, 2, 0x11, 0x00},
                   Keys({"esscFire", "esscGeneralChangelFailed"}), 0x8000FF},
        SensorCase{83, TStringBytes{0x58, 30, kLoop, 1, 2, 0x00, 0x00},
                   [] { return std::string("OK"); }, 0},
        SensorCase{81, TStringBytes{0x58, 30, kLoop, 4, 1, 0x09}, Keys({"esscNoLink_PU"}),
                   0x8000FF},
        SensorCase{83, TStringBytes{0x58, 30, kLoop, 1, 2, 0x00, 0x20},
                   Keys({"esscChannelDeactive"}), 0xC80000},
        // -1: every bit, so only the no-link text.
        SensorCase{81, TStringBytes{0x58, 30, kLoop, 2, 1, 0xFF}, Keys({"esscNoLink_PU"}),
                   0x8000FF},
        // No word: the value was not decoded at all.
        SensorCase{81, TStringBytes{0x0A, 0x01}, [] { return std::string("Нет контакта"); }, 0},
        // Other types show the value as it came.
        SensorCase{84, TStringBytes{0x58, 30, kLoop, 1, 1, 0x11}, [] { return std::string("17"); },
                   0}));

TEST_F(DynamicShleif, SensorTextsOfEveryBit) {
    auto loop = Loop(CT_8x, 210);
    ASSERT_TRUE(loop->update(false));
    FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop, 1, 1, 81});
    EXPECT_EQ(loop->DecodeSensorState(TStringBytes{}), "Неизвестно");
    EXPECT_EQ(loop->DecodeSensorState(TStringBytes{0x01}), Text("esscFire"));
    EXPECT_EQ(Text("esscFire"), "Пожар");
    EXPECT_EQ(Text("esscSensorLowVoltage"), "Низкое напряжение питания извещателя");
}

// The row keeps its value as text: integer values as decimal digits, raw values as bytes.
TEST_F(DynamicShleif, SensorWordOfTheStoredValue) {
    auto loop = Loop(CT_8x, 210);
    ASSERT_TRUE(loop->update(false));
    FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop, 1, 1, 83});
    constexpr TColor given = 0x123456;
    struct Case {
        TStringBytes value;
        std::function<std::string()> text;
        TColor color;
    };
    const std::vector<Case> cases{
        {TStringBytes("0"), [] { return std::string("OK"); }, given},
        {TStringBytes("9"), Keys({"esscNoLink_PU"}), 0x8000FF},
        {TStringBytes("17"), Keys({"esscFire", "esscGeneralChangelFailed"}), 0x8000FF},
        {TStringBytes("+16"), Keys({"esscGeneralChangelFailed"}), 0x3C3C80},
        {TStringBytes("65553"), Keys({"esscFire", "esscGeneralChangelFailed"}), 0x8000FF},
        {TStringBytes("-32768"), Keys({"esscSensorLowVoltage"}), 0x3C3C80},
        {TStringBytes("8192"), Keys({"esscChannelDeactive"}), 0xC80000},
        {TStringBytes(""), [] { return std::string("Неизвестно"); }, given},
        // Raw values keep the byte rule.
        {TStringBytes{0x11, 0x00}, Keys({"esscFire", "esscGeneralChangelFailed"}), 0x8000FF},
        {TStringBytes{0x00, 0x80}, Keys({"esscSensorLowVoltage"}), 0x3C3C80},
        {TStringBytes{0x20}, Keys({"esscInitResetFailed"}), 0xC80000},
        // Not an integer text: "-" alone and digits with a letter are bytes.
        {TStringBytes("-"), Keys({"esscNoLink_PU"}), 0x8000FF},
        {TStringBytes("1 "),
         Keys({"esscFire", "esscGeneralChangelFailed", "esscInitResetFailed",
               "esscChannelDeactive"}),
         0x8000FF},
    };
    for (const Case& c : cases) {
        const std::string shown(c.value.AsString());
        EXPECT_EQ(loop->DecodeSensorState(c.value), c.text()) << '"' << shown << '"';
        EXPECT_EQ(loop->SensorStateToColor(given, c.value), c.color) << '"' << shown << '"';
    }
}

TEST_F(DynamicShleif, DeviceSearchFollowsTheLoop) {
    auto device = TDeviceBuilder::GetInstance().BuildDevice(kDevice, kAdapter, 3, 7, 110, nullptr);
    device->SetisLost(false);
    ASSERT_EQ(device->ElementSearchStasus(), dessMustSearch);
    device->RefreshElements(false);
    EXPECT_EQ(device->ElementSearchStasus(), dessInSearch);
    ASSERT_EQ(Sent(), 2u); // type and version of the 8xV loop
    FSource->Answer(0, TStringBytes{0x58, 0x01, kLoop, 1, 1, 12});
    FSource->Answer(1, TStringBytes{0x58, 0x12, kLoop, 1, 1, 100});
    EXPECT_EQ(device->ElementSearchStasus(), dessSearched);
}

} // namespace
