/*
 * Tests TStorage, which loads a JSON document of parameter tables and device descriptions and
 * answers lookups into it. A table holds blocks, a block holds versions, and a version holds
 * parameter rows. A device holds versions of element lists, and each element names a table. A
 * versioned lookup takes the greatest stored version not above the one asked for. LoadFromText
 * rejects a document that breaks a structural rule, keeping what it read before.
 */
#include "descriptions/StorageStructs.h"

#include "common/AssertionFailure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

// Two tables and two devices: enough for every lookup rule.
const char* const Document = R"({
  "params": [
    {"id": 3, "elements": [
      {"id": 1, "name": "sensor_resist_line", "elements": [
        {"version": 0, "elements": [
          {"name": "param_state", "type": 0, "default": true, "params": [128]}]},
        {"version": 2, "elements": [
          {"name": "param_state", "type": 0, "default": true, "params": []},
          {"name": "param_acp", "type": 2, "default": "true", "params": [4]},
          {"name": "param_resist", "type": 2, "default": false, "params": [6]},
          {"name": "param_cn_value", "type": 1, "default": null, "params": []}]}]},
      {"id": 2, "elements": [
        {"version": 100, "elements": [
          {"name": "param_temp", "type": 4, "default": true, "params": [7, 3, 2]}]}]}]},
    {"id": 210, "elements": [
      {"id": 81, "name": "sensor_asd_channel", "elements": [
        {"version": 0, "elements": []}]}]}
  ],
  "devices": [
    {"id": 1, "elements": [
      {"version": 0, "elements": [{"id": 1, "type": 3, "table": 1, "level": 0}]},
      {"version": 100, "elements": [
        {"id": 1, "type": 3, "table": 1, "level": 2, "name": "sensor_zone1"},
        {"id": 2, "type": 3, "table": 1, "level": 2}]},
      {"version": 110, "elements": [
        {"id": 1, "type": 2045, "table": 210, "level": 4},
        {"id": 9, "type": 9, "table": 1, "level": 1}]}]},
    {"id": 2, "elements": [
      {"version": 100, "elements": [{"id": 1, "type": 8, "table": 1, "level": 0}]},
      {"version": 110, "elements": [{"id": 1, "type": 8, "table": 1, "level": 3}]}]}
  ]
})";

// Each test loads Document into a fresh TStorage.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FStorage.LoadFromText(Document)); }

    TStorage FStorage;
};

} // namespace

TEST_F(StorageTest, BestDeviceVersionIsTheGreatestNotAbove) {
    struct Case {
        int type;
        int version;
        std::size_t elements; // identifies the version picked
        std::uint16_t firstType;
    };
    // Device 1 stores versions 0, 100 and 110, and device 2 stores only 100 and 110. For device 1,
    // asking for 105 picks 100 and asking for 99 picks 0. Versions compare unsigned, so -1 picks
    // 110, just as 5000 does. For device 2, asking for 99 gives an empty list, not its lowest
    // version.
    const Case cases[] = {
        {1, 105, 2, 3},                       // 100
        {1, 99, 1, 3},                        // 0
        {1, 110, 2, 2045},                    // exact
        {1, 5000, 2, 2045}, {1, -1, 2, 2045}, // compared unsigned: the greatest
        {2, 99, 0, 0},                        // only 100 and 110 stored
        {2, 100, 1, 8},     {7, 100, 0, 0},   // unknown type
        {-1, 100, 0, 0},
    };
    for (const auto& c : cases) {
        const auto list = FStorage.GetElementList(c.type, c.version);
        ASSERT_EQ(list.size(), c.elements) << c.type << "/" << c.version;
        if (!list.empty()) {
            EXPECT_EQ(list[0].ElementType, c.firstType) << c.type << "/" << c.version;
        }
    }
    EXPECT_TRUE(FStorage.IsSupportedDevice(2));
    EXPECT_FALSE(FStorage.IsSupportedDevice(3));
    EXPECT_FALSE(FStorage.IsSupportedDevice(-1));
}

// The element's table becomes ParamSetID. Level 2 reads as CT_5x and level 4 as CT_8xV.
TEST_F(StorageTest, ElementDescriptorsKeepFileOrderAndFields) {
    const auto list = FStorage.GetElementList(1, 100);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ID, 1u);
    EXPECT_EQ(list[0].NameSilangID, "sensor_zone1");
    EXPECT_EQ(list[0].ParamSetID, 1);
    EXPECT_EQ(list[0].MaxCmdLevel, CT_5x);
    EXPECT_EQ(list[1].ID, 2u);
    EXPECT_EQ(list[1].NameSilangID, "");
    const auto dynamic = FStorage.GetElementList(1, 110);
    EXPECT_EQ(dynamic[0].MaxCmdLevel, CT_8xV);
    EXPECT_EQ(dynamic[0].ParamSetID, 210);
}

// Block 1 stores versions 0 and 2, so asking for 3 picks 2. Row type 2 reads as EPT_57 and type 1
// as EPT_27.
TEST_F(StorageTest, ParameterRowsAndTheDefaultFlag) {
    const auto rows = FStorage.GetParamList(3, 1, 3); // best version 2
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].NameSilangID, "param_state");
    EXPECT_TRUE(rows[0].IsDefault);
    EXPECT_EQ(rows[1].ElementParamType, EPT_57);
    EXPECT_EQ(rows[1].ElementParams, std::vector<std::uint8_t>{4});
    EXPECT_FALSE(rows[1].IsDefault) << "the string \"true\" is not the literal";
    EXPECT_FALSE(rows[2].IsDefault);
    EXPECT_FALSE(rows[3].IsDefault);
    EXPECT_EQ(rows[3].ElementParamType, EPT_27);

    const auto v0 = FStorage.GetParamList(3, 1, -5); // negative counts as 0
    ASSERT_EQ(v0.size(), 1u);
    // The single parameter 128 is kept as the byte 0x80.
    EXPECT_EQ(v0[0].ElementParams, std::vector<std::uint8_t>{0x80});

    EXPECT_TRUE(FStorage.GetParamList(3, 9, 0).empty());    // unknown block
    EXPECT_TRUE(FStorage.GetParamList(4, 1, 0).empty());    // unknown table
    EXPECT_TRUE(FStorage.GetParamList(3, -1, 0).empty());   // negative block
    EXPECT_TRUE(FStorage.GetParamList(210, 81, 7).empty()); // a version with no rows
}

// Block 2 stores only version 100, so asking for 99 finds no version. Unlike a missing block or
// table, this raises EAssertionFailed rather than returning empty.
TEST_F(StorageTest, BlockWithoutAFittingVersionIsAnAssertionFailure) {
    try {
        FStorage.GetParamList(3, 2, 99);
        FAIL() << "no assertion failure";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Module(), "StorageStructs");
        EXPECT_EQ(e.Line(), 518);
    }
    EXPECT_EQ(FStorage.GetParamList(3, 2, 100).size(), 1u);
}

// GetParamNameID gives an empty string both for an unnamed block and for an unknown table.
TEST_F(StorageTest, ContainsParamAndNames) {
    EXPECT_TRUE(FStorage.ContainsParam(210, 81));
    EXPECT_FALSE(FStorage.ContainsParam(210, 83));
    EXPECT_FALSE(FStorage.ContainsParam(-3, 1));
    EXPECT_EQ(FStorage.GetParamNameID(3, 1), "sensor_resist_line");
    EXPECT_EQ(FStorage.GetParamNameID(3, 2), ""); // block without a name
    EXPECT_EQ(FStorage.GetParamNameID(8, 1), "");
}

// The load rewinds the stream instead of starting where seekg left it.
TEST(StorageLoad, StreamIsReadFromItsStart) {
    std::stringstream s(Document);
    s.seekg(10);
    TStorage storage;
    EXPECT_TRUE(storage.LoadFromStream(s));
    EXPECT_TRUE(storage.IsSupportedDevice(1));
}

// Each document breaks one rule; every one of them fails the load. Numbers out of the
// range the decoders know are no such rule (StorageOddValuesTest).
TEST(StorageLoad, MalformedDocumentsFail) {
    // The cases are: empty, non-JSON and array text; params or devices missing or not an array;
    // table ids that are negative, lack elements, repeat, are text or are fractional; negative or
    // repeated versions and repeated blocks; row type or parameter as text or a fraction; a
    // missing default; a non-text row name; device faults; element ids or versions above 32 bits.
    const char* const cases[] = {
        "",
        "not json",
        "[]",
        R"({"params": []})",
        R"({"devices": []})",
        R"({"params": {}, "devices": []})",
        R"({"params": [{"id": -1, "elements": []}], "devices": []})",
        R"({"params": [{"id": 1}], "devices": []})",
        R"({"params": [{"id": 1, "elements": []}, {"id": 1, "elements": []}], "devices": []})",
        R"({"params": [{"id": "1", "elements": []}], "devices": []})",
        R"({"params": [{"id": 1.5, "elements": []}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": [{"version": -1, "elements": []}]}]}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": [{"version": 1, "elements": []}, {"version": 1, "elements": []}]}]}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": []}, {"id": 1, "elements": []}]}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": [{"version": 0, "elements": [{"name": "a", "type": "0", "default": true, "params": []}]}]}]}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": [{"version": 0, "elements": [{"name": "a", "type": 0, "default": true, "params": ["1"]}]}]}]}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": [{"version": 0, "elements": [{"name": "a", "type": 0, "default": true, "params": [1.5]}]}]}]}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": [{"version": 0, "elements": [{"name": "a", "type": 0, "params": []}]}]}]}], "devices": []})",
        R"({"params": [{"id": 1, "elements": [{"id": 1, "elements": [{"version": 0, "elements": [{"name": 5, "type": 0, "default": true, "params": []}]}]}]}], "devices": []})",
        R"({"params": [], "devices": [{"id": 1, "elements": [{"version": -1, "elements": []}]}]})",
        R"({"params": [], "devices": [{"id": 1, "elements": [{"version": 0, "elements": [{"id": 1, "type": 3, "table": 1, "level": "1"}]}]}]})",
        R"({"params": [], "devices": [{"id": 1, "elements": [{"version": 0, "elements": [{"id": 1, "type": 3.0, "table": 1, "level": 0}]}]}]})",
        R"({"params": [], "devices": [{"id": 1, "elements": [{"version": 0, "elements": [{"id": 1, "type": 3, "level": 0}]}]}]})",
        R"({"params": [], "devices": [{"id": 1, "elements": [{"version": 0, "elements": [{"id": 4294967296, "type": 3, "table": 1, "level": 0}]}]}]})",
        R"({"params": [], "devices": [{"id": 1, "elements": []}, {"id": 1, "elements": []}]})",
        R"({"params": [], "devices": [{"id": 1, "elements": [{"version": 4294967296, "elements": []}]}]})",
    };
    for (const char* c : cases) {
        TStorage storage;
        EXPECT_FALSE(storage.LoadFromText(c)) << c;
    }
    TStorage empty;
    EXPECT_TRUE(empty.LoadFromText(R"({"params": [], "devices": []})"));
}

// Tables are read before devices, and each one is kept once read. Table 5 stays after table -2
// fails, and device 1 is never reached.
TEST(StorageLoad, WhatWasAddedBeforeAFailureStays) {
    TStorage storage;
    EXPECT_FALSE(storage.LoadFromText(
        R"({"params": [{"id": 5, "elements": [{"id": 1, "elements": []}]}, {"id": -2, "elements": []}],
            "devices": [{"id": 1, "elements": []}]})"));
    EXPECT_TRUE(storage.ContainsParam(5, 1));
    EXPECT_FALSE(storage.IsSupportedDevice(1)) << "devices are not read after a table failed";
}

TEST(StorageLoad, OptionalNamesMayBeAbsentOrNotText) {
    TStorage storage;
    ASSERT_TRUE(storage.LoadFromText(
        R"({"params": [{"id": 9, "elements": [{"id": 1, "name": 12, "elements": []}]}],
            "devices": [{"id": 4, "elements": [{"version": 0, "elements": [
              {"id": 1, "type": 9, "table": 1, "level": 0, "name": null}]}]}]})"));
    EXPECT_EQ(storage.GetParamNameID(9, 1), "");
    EXPECT_EQ(storage.GetElementList(4, 0).at(0).NameSilangID, "");
}

// Each comma ends a line, and the next line is indented by depth times indent. An opening bracket
// after a colon starts its own line. A closing bracket stands alone, indented like the line
// holding its opening bracket. Output ends with CRLF.
TEST(FormatJSON, BreaksAndIndents) {
    EXPECT_EQ(TStorage::FormatJSON("[1,[2,3],{}]", 2),
              "[1,\r\n  [2,\r\n    3\r\n  ],\r\n  {\r\n  }\r\n]\r\n");
    EXPECT_EQ(TStorage::FormatJSON(R"({"a":1,"b":[true]})", 1),
              "{\"a\":1,\r\n \"b\":\r\n [true\r\n ]\r\n}\r\n");
    // Indent 0 or below: no spaces at all.
    EXPECT_EQ(TStorage::FormatJSON("[[1]]", -3), "[\r\n[1\r\n]\r\n]\r\n");
    EXPECT_EQ(TStorage::FormatJSON("", 2), "");
}

// A text holding brackets, commas and escaped quotes is not broken up: the formatted
// form still reads back to the same value.
TEST(FormatJSON, StringsComeThroughUnchanged) {
    const nlohmann::ordered_json value = {
        {"name", "Линия [1], {секция \"А\"}"}, {"list", {1, "a,b", "\\"}}, {"x", nullptr}};
    const std::string formatted = TStorage::FormatJSON(value.dump(), 1);
    EXPECT_EQ(nlohmann::ordered_json::parse(formatted), value);
    // The string appears whole, escapes and all, so no break was put inside it.
    EXPECT_NE(formatted.find("\"Линия [1], {секция \\\"А\\\"}\""), std::string::npos);
}
