// A storage file may hold numbers that no decoder knows: an element type beyond 16 bits, a
// row kind beyond a byte, command parameters that are no bytes, command levels beyond 4.
// The file loads; only the element or row that uses such a number fails, never by taking
// the number cut down to a byte (65539 is no loop, 260 is no sensor row).
#include "ElementBuilderFixture.h"
#include "common/AssertionFailure.h"
#include "descriptions/ElementBuilder.h"
#include "descriptions/RealElements.h"
#include "descriptions/dynamicShleif.h"

namespace {

// Table 3: block 1 with a row kind of 260 (4 in its low byte), block 2 with command
// parameters above 255 (5 and 0x80 in their low bytes), block 4 with versions 0 and 7.
// Table 500: loop type 12 with versions 0 and 9. Device 20 has an element of type 65539
// (3 in its low 16 bits); device 21 asks for levels 7, 9 and -1.
constexpr const char* kOddStorage = R"json({
 "params": [
  {"id": 3, "elements": [
    {"id": 1, "elements": [{"version": 0, "elements": [
      {"name": "param_state", "type": 260, "default": true, "params": [5, 0, 2]}]}]},
    {"id": 2, "elements": [{"version": 0, "elements": [
      {"name": "param_acp", "type": 2, "default": true, "params": [261]},
      {"name": "param_state", "type": 0, "default": true, "params": [384]},
      {"name": "param_temp", "type": 4, "default": true, "params": [30, 0, -2]}]}]},
    {"id": 4, "elements": [
      {"version": 0, "elements": [
        {"name": "param_state", "type": 0, "default": true, "params": []}]},
      {"version": 7, "elements": [
        {"name": "param_state", "type": 0, "default": true, "params": []},
        {"name": "param_acp", "type": 2, "default": true, "params": [4]}]}]}]},
  {"id": 500, "elements": [
    {"id": 12, "elements": [
      {"version": 0, "elements": [
        {"name": "param_state", "type": 0, "default": true, "params": []}]},
      {"version": 9, "elements": [
        {"name": "param_state", "type": 0, "default": true, "params": []},
        {"name": "param_acp", "type": 2, "default": true, "params": [4]},
        {"name": "param_temp", "type": 4, "default": true, "params": [5, 0, 2]}]}]}]}
 ],
 "devices": [
  {"id": 20, "elements": [{"version": 0, "elements": [
    {"id": 1, "type": 65539, "table": 1, "level": 0}]}]},
  {"id": 21, "elements": [{"version": 0, "elements": [
    {"id": 1, "type": 3, "table": 4, "level": 7},
    {"id": 2, "type": 2045, "table": 500, "level": 9},
    {"id": 3, "type": 2045, "table": 500, "level": -1},
    {"id": 4, "type": 3, "table": 4, "level": -1}]}]}
 ]
})json";

class StorageOddValues : public TBuilderFixture {
protected:
    void SetUp() override {
        TBuilderFixture::SetUp();
        TStorage::GetInstance().Clear();
        ASSERT_TRUE(TStorage::GetInstance().LoadFromText(kOddStorage));
    }

    static TElementDescriptor Element(std::int32_t device, std::size_t index) {
        return TStorage::GetInstance().GetElementList(device, 0).at(index);
    }

    static std::unique_ptr<TDeviceElement> Make(std::int32_t device, std::size_t index) {
        return TElementBuilder::GetInstance().MakeElement(Element(device, index));
    }
};

TEST_F(StorageOddValues, TheFileLoadsWithTheValuesAsWritten) {
    const TStorage& storage = TStorage::GetInstance();
    EXPECT_EQ(Element(20, 0).ElementType, 65539);
    EXPECT_EQ(Element(21, 0).MaxCmdLevel, 7);
    EXPECT_EQ(Element(21, 1).MaxCmdLevel, 9);
    EXPECT_EQ(Element(21, 2).MaxCmdLevel, -1);
    EXPECT_EQ(storage.GetParamList(3, 1, 0).at(0).ElementParamType, 260);
    const auto rows = storage.GetParamList(3, 2, 0);
    ASSERT_EQ(rows.size(), 3u);
    for (const TParamDescriptor& row : rows) {
        EXPECT_FALSE(row.ElementParamsAreBytes) << row.NameSilangID;
        EXPECT_TRUE(row.ElementParams.empty()) << row.NameSilangID;
    }
    EXPECT_EQ(storage.GetParamList(3, 4, 7).at(1).ElementParams, std::vector<std::uint8_t>{4});
    EXPECT_TRUE(storage.GetParamList(3, 4, 7).at(1).ElementParamsAreBytes);
}

TEST_F(StorageOddValues, UnknownElementTypeFailsWhereTheElementIsMade) {
    try {
        Make(20, 0);
        ADD_FAILURE() << "element type 65539 was built";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "ElementBuilder");
        EXPECT_EQ(e.Line(), 158);
    }
}

TEST_F(StorageOddValues, UnknownRowKindFailsWhereTheRowIsMade) {
    try {
        TElementBuilder::GetInstance().MakeElement({1, "", 3, 1, CT_NotSupported});
        ADD_FAILURE() << "row kind 260 was built";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "ElementBuilder");
        EXPECT_EQ(e.Line(), 187);
    }
}

// Parameters that are no bytes are not taken at all: the rows send their commands with
// nothing filled in, which the device answers as not supported.
TEST_F(StorageOddValues, ParametersThatAreNoBytesAreNotTaken) {
    auto element = TElementBuilder::GetInstance().MakeElement({1, "", 3, 2, CT_NotSupported});
    const auto& rows = element->BaseParamList();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->GetCommand(), (TStringBytes{0x39, 1, 0x00}));
    EXPECT_FALSE(static_cast<const T25Element&>(*rows[1]).Hook());
    EXPECT_EQ(rows[2]->GetCommand(), (TStringBytes{0x57, 0, 0, 0, 1}));

    ASSERT_TRUE(element->update(false));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FSource->Answer(i, TStringBytes{0x0A, 0x02});
    }
    EXPECT_EQ(element->GetValue(0), "Не поддерживается");
    EXPECT_EQ(element->GetValue(2), "Не поддерживается");
}

// A static element asks its block for the version named by the level, whatever its size.
TEST_F(StorageOddValues, StaticElementLevelIsTheBlockVersion) {
    EXPECT_EQ(Make(21, 0)->AvailableCount(), 2u) << "level 7: version 7";
    EXPECT_EQ(Make(21, 3)->AvailableCount(), 1u) << "level -1: version 0";
}

// A loop of any other level asks for its type with 0x39 and takes the rows of the version
// named by the level.
TEST_F(StorageOddValues, DynamicLoopOfAnotherLevel) {
    const struct {
        std::size_t index;
        std::size_t rows;
    } cases[] = {{1, 3}, {2, 1}};
    for (const auto& c : cases) {
        auto loop = Make(21, c.index);
        loop->SetID(kAdapter, kDevice);
        const std::size_t first = FSource->FCommands.size();
        ASSERT_TRUE(loop->update(false));
        ASSERT_EQ(FSource->FCommands.size(), first + 1);
        const auto n = static_cast<std::uint8_t>(c.index + 1);
        EXPECT_EQ(FSource->FCommands.back().command, (TStringBytes{0x39, n, 0x01}));
        AnswerLast(TStringBytes{0x3A, 0x01, 12});
        EXPECT_EQ(loop->ElementType(), 3);
        EXPECT_EQ(loop->AvailableCount(), c.rows) << "element " << c.index + 1;
    }
}

} // namespace
