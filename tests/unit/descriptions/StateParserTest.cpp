/*
 * Tests the XML state tables, the static TStateParser that turns event and state codes into text
 * and colour, and the enveloped state files the tables come from. TStateTables::LoadFromXml fills
 * events and status groups. The fixture hands loaded tables to the parser with SetTables and drops
 * them in TearDown with Release. The parser's tables live across tests, so tests without the
 * fixture call Release first. The file tests build envelopes with MakeEnvelopedStateFile, open
 * them again with OpenEnvelopedStateFile and check that the result loads.
 */
#include "descriptions/StateParser.h"

#include "common/CodePage.h"
#include "descriptions/RC5.h"
#include "descriptions/StateFile.h"
#include "support/DataPaths.h"
#include "support/FileContent.h"
#include "support/LangDataModule.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<std::uint8_t>;

// Each oddity here feeds a check. EVENT and STATE in capitals still count, the second event 1
// loses to the first, and event 3 has no colour. State 11 stops after its colour and state 12 has
// a state that is no number. status_empty has no entries, and mystery is a name with no known unit
// type. The later shleifs block repeats code 9 to override it.
const char* const Xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <rs_event>
    <event number="1" name="Взятие" PrintName="Взятие Шлейфа" color="0.160.0" category="sec" type="info"/>
    <EVENT number="2" name="Test" color="1.2.3" type="t"/>
    <event number="3" name="Half" PrintName="x"/>
    <event number="1" name="Second one" PrintName="ignored" color="0.0.0" type="t"/>
    <other number="4" name="not an event"/>
  </rs_event>
  <status_items>
    <status_shleifs>
      <state number="5" name="Внимание" state="5" color="255.140.0" tree="3" priority="80" event="5" type="alarm" longstatus="long"/>
      <state number="7" name="Пожар" state="4" color="255.0.0" tree="3" priority="100" event="4" type="alarm" longstatus="fire"/>
      <STATE number="9" name="норма" state="1" color="0.160.0" tree="1" priority="5" event="7" type="info" longstatus="ok"/>
      <state number="11" name="partial" state="1" color="9.9.9"/>
      <state number="12" name="bad number" state="x" color="9.9.9" tree="1" priority="70"/>
    </status_shleifs>
    <status_outkeys>
      <state number="5" name="Включено" state="1" color="0.160.0" tree="1" priority="30" event="20" type="info" longstatus="on"/>
    </status_outkeys>
    <status_readers>
      <state number="30" name="Норма" state="1" color="0.160.0" tree="1" priority="5" event="51" type="info" longstatus="ok"/>
    </status_readers>
    <status_doors>
      <state number="41" name="Дверь открыта" state="1" color="0.128.255" tree="1" priority="20" event="30" type="info" longstatus="open"/>
      <state number="30" name="door thirty" state="1" color="1.1.1" tree="1" priority="99" event="1" type="info" longstatus="x"/>
    </status_doors>
    <status_empty/>
    <mystery><state number="1" name="x" state="1" color="1.0.0" tree="1" priority="1" event="1" type="i" longstatus="x"/></mystery>
  </status_items>
  <shleifs>
    <status_shleifs>
      <state number="9" name="Норма позже" state="1" color="0.200.0" tree="1" priority="6" event="7" type="info" longstatus="later"/>
    </status_shleifs>
  </shleifs>
</root>)";

// Without Release in TearDown, the tables passed to SetTables would carry into the next test.
class StateParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        TStateTables tables;
        ASSERT_TRUE(tables.LoadFromXml(Xml));
        TStateParser::SetTables(std::move(tables));
    }
    void TearDown() override { TStateParser::Release(); }
};

// Gives the file tests a full-size document from the source tree's data folder.
std::string ShippedStates() {
    return ReadWholeFile(SourceFolder() / "data" / "states.xml");
}

} // namespace

TEST(StateColor, Text) {
    struct Case {
        const char* text;
        TColor color;
    };
    // A colour is written red.green.blue, with red in the low byte, so 255.140.0 gives 0x008CFF.
    // Two parts fill only red and green, and one part or a word gives 0. An empty part, four parts
    // or a part that is no number gives clNoColor. Parts are not clamped: 300 stays 300, and -1
    // sets every bit.
    const Case cases[] = {
        {"255.140.0", 0x008CFF},
        {"1.2.3", 0x030201},
        {"1.2", 0x0201},
        {"7.", clNoColor}, // an empty part is not a number
        {"", clNoColor},
        {"1.2.3.4", clNoColor},
        {"1.x.3", clNoColor},
        {"255", 0},
        {"red", 0},
        {"300.0.0", 300},
        {"--1.0.0", clNoColor},
        {"-1.0.0", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateColorFromText(c.text), c.color) << c.text;
    }
}

TEST(StateTables, ReadsEventsAndGroups) {
    TStateTables t;
    ASSERT_TRUE(t.LoadFromXml(Xml));
    // EVENT counts as an event, both entries with code 1 are listed, and the other element is
    // skipped.
    ASSERT_EQ(t.Events().size(), 4u);
    const TRSEvents& first = t.Events()[0];
    EXPECT_EQ(first.Name, "ВЗЯТИЕ");
    EXPECT_EQ(first.PrintName, "ВЗЯТИЕ ШЛЕЙФА");
    EXPECT_EQ(first.Color, RGBColor(0, 160, 0));
    EXPECT_EQ(first.Category, "sec");
    EXPECT_EQ(first.EType, "info");
    // Optional attributes may be absent without cutting the entry short.
    EXPECT_EQ(t.Events()[1].Name, "TEST");
    EXPECT_EQ(t.Events()[1].Color, 0x030201u);
    EXPECT_EQ(t.Events()[1].EType, "t");
    // A missing colour ends the reading of the entry; it keeps what came before.
    EXPECT_EQ(t.Events()[2].PrintName, "X");
    EXPECT_EQ(t.Events()[2].Color, 0u);
    // Both entries with code 1 stay in Events(), but FindEvent returns the one listed first.
    EXPECT_EQ(t.FindEvent(1)->Name, "ВЗЯТИЕ") << "the first entry with the code wins";

    // Groups in file order; the empty one is skipped, unknown names become unit type 7.
    ASSERT_EQ(t.Groups().size(), 6u);
    EXPECT_EQ(t.Groups()[0].UnitType, 3);
    EXPECT_EQ(t.Groups()[1].UnitType, 9);
    EXPECT_EQ(t.Groups()[4].UnitType, 7);
    EXPECT_EQ(t.Groups()[5].UnitType, 3);
    const TStatusElm* partial = t.FindState(3, 11);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->Color, RGBColor(9, 9, 9));
    EXPECT_EQ(partial->priority, 0);
    const TStatusElm* badNumber = t.FindState(3, 12);
    ASSERT_NE(badNumber, nullptr);
    EXPECT_EQ(badNumber->Name, "BAD NUMBER");
    EXPECT_EQ(badNumber->priority, 0) << "reading stopped at the attribute that is not a number";
    // A later group of the same unit type overrides an earlier one.
    EXPECT_EQ(t.FindState(3, 9)->Name, "НОРМА ПОЗЖЕ");
    EXPECT_EQ(t.FindState(3, 7)->ManyStatus, "fire");
    // Code 7 exists only in the loop group, and the lookup does not fall back to other groups.
    EXPECT_EQ(t.FindState(9, 7), nullptr);
}

// status_group_razdels maps to -1, and any name missing from the map maps to 7.
TEST(StateTables, UnitTypesOfGroups) {
    EXPECT_EQ(TStateTables::UnitTypeOfGroup("status_razdels"), 2);
    EXPECT_EQ(TStateTables::UnitTypeOfGroup("status_devices"), 4);
    EXPECT_EQ(TStateTables::UnitTypeOfGroup("status_camerases"), 5);
    EXPECT_EQ(TStateTables::UnitTypeOfGroup("status_keyboxes"), 150);
    EXPECT_EQ(TStateTables::UnitTypeOfGroup("status_kbpenals"), 151);
    EXPECT_EQ(TStateTables::UnitTypeOfGroup("status_group_razdels"), -1);
    EXPECT_EQ(TStateTables::UnitTypeOfGroup("whatever"), 7);
}

// A failed load also clears what an earlier load put into the same tables.
TEST(StateTables, BrokenXmlLeavesThemEmpty) {
    TStateTables t;
    ASSERT_TRUE(t.LoadFromXml(Xml));
    EXPECT_FALSE(t.LoadFromXml("<root><rs_event><event number='1'"));
    EXPECT_TRUE(t.Events().empty());
    EXPECT_TRUE(t.Groups().empty());
}

TEST(TextCase, CyrillicAndLatin) {
    EXPECT_EQ(Utf8ToUpper("ёжик Ábc ї"), "ЁЖИК ÁBC Ї");
    EXPECT_EQ(Utf8ToLower("ЁЖИК ÁBC Ї"), "ёжик ábc ї");
    EXPECT_EQ(Utf8ToUpper("a\xFF"
                          "b"),
              "A\xFF"
              "B"); // broken bytes pass through
}

// An event reads as its lower-cased name in brackets, a space, then its lower-cased print name.
// Event 2 has no print name, so its text ends in the space. An unknown code, 0 included, still
// returns true with the fixed text.
TEST_F(StateParserTest, EventTexts) {
    std::string text;
    EXPECT_TRUE(TStateParser::ParseEventCode(1, text));
    EXPECT_EQ(text, "[взятие] взятие шлейфа");
    EXPECT_TRUE(TStateParser::ParseEventCode(2, text));
    EXPECT_EQ(text, "[test] ");
    EXPECT_TRUE(TStateParser::ParseEventCode(77, text));
    EXPECT_EQ(text, "Неизвестное событие");
    EXPECT_TRUE(TStateParser::ParseEventCode(0, text)) << "code 0 is not in the table";
    EXPECT_EQ(text, "Неизвестное событие");
}

// States are ordered by priority, highest first, and the colour is the first state's: 7 (100)
// comes before 5 (80), so the colour is 255.0.0.
TEST_F(StateParserTest, CombinedLoopStateLeadsWithTheHighestWeight) {
    TColor color = 0x123456;
    std::string text;
    EXPECT_TRUE(TStateParser::ParseZoneStateList(Codes{5, 7}, color, text));
    EXPECT_EQ(text, "ПОЖАР, ВНИМАНИЕ");
    EXPECT_EQ(color, RGBColor(255, 0, 0));

    // Code 9 resolves to the later entry with priority 6, so the order is 5 (80), then 9 (6), then
    // the unknown 200.
    EXPECT_TRUE(TStateParser::ParseZoneStateList(Codes{9, 200, 5}, color, text));
    EXPECT_EQ(text, "ВНИМАНИЕ, НОРМА ПОЗЖЕ, Неизвестное состояние");

    // Unknown codes only: colour 0. Code 0 is unknown here too.
    EXPECT_TRUE(TStateParser::ParseZoneStateList(Codes{0}, color, text));
    EXPECT_EQ(text, "Неизвестное состояние");
    EXPECT_EQ(color, 0u);

    color = 0x42;
    EXPECT_FALSE(TStateParser::ParseZoneStateList(Codes{}, color, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(color, 0x42u) << "an empty list leaves the colour alone";
}

TEST_F(StateParserTest, RelayAndReaderStates) {
    TColor color = 0;
    std::string text;
    // The same code names different states: the relay list reads status_outkeys, the zone list
    // status_shleifs.
    EXPECT_TRUE(TStateParser::ParseRelayStateList(Codes{5}, color, text));
    EXPECT_EQ(text, "ВКЛЮЧЕНО");
    EXPECT_TRUE(TStateParser::ParseZoneStateList(Codes{5}, color, text));
    EXPECT_EQ(text, "ВНИМАНИЕ");

    // Reader lists fall back to the door states; the reader group comes first.
    EXPECT_TRUE(TStateParser::ParseReaderStateList(Codes{41, 30}, color, text));
    EXPECT_EQ(text, "ДВЕРЬ ОТКРЫТА, НОРМА");
    EXPECT_EQ(color, RGBColor(0, 128, 255));

    // One reader code: readers only.
    EXPECT_TRUE(TStateParser::ParseReaderState(30, color, text));
    EXPECT_EQ(text, "НОРМА");
    // A single reader code gets no door fallback, and an unknown state sets the colour to 0.
    EXPECT_TRUE(TStateParser::ParseReaderState(41, color, text));
    EXPECT_EQ(text, "Неизвестное состояние");
    EXPECT_EQ(color, 0u);
}

TEST(StateParser, WithoutTablesEverythingIsUnknown) {
    TStateParser::Release();
    std::string text;
    TColor color = 5;
    TStateParser::ParseEventCode(1, text);
    EXPECT_EQ(text, "Неизвестное событие");
    EXPECT_TRUE(TStateParser::ParseZoneStateList(Codes{1, 2}, color, text));
    EXPECT_EQ(text, "Неизвестное состояние, Неизвестное состояние");
    EXPECT_EQ(color, 0u);
}

// The texts for codes without a description are the program's own: they follow the language.
TEST(StateParser, UnknownTextsFollowTheLanguage) {
    // Language 2 from the lang folder gives the English unknown texts. Setting the active language
    // to 1 brings back the Russian text without touching the tables.
    TStateParser::Release();
    TLangDataModule::CreateInstance((SourceFolder() / "data" / "lang").string() + "/", 2);
    std::string text;
    TColor color = 5;
    TStateParser::ParseEventCode(1, text);
    EXPECT_EQ(text, "Unknown event");
    EXPECT_TRUE(TStateParser::ParseZoneStateList(Codes{1, 2}, color, text));
    EXPECT_EQ(text, "Unknown state, Unknown state");
    EXPECT_TRUE(TStateParser::ParseReaderState(41, color, text));
    EXPECT_EQ(text, "Unknown state");
    TLangDataModule::GetInstance().MainLangDispatcher().SetActiveLanguage(1);
    TStateParser::ParseEventCode(1, text);
    EXPECT_EQ(text, "Неизвестное событие");
    TLangDataModule::ReleaseInstance();
}

// Each version's file starts with its 33-byte header. Opening it gives back the input, and for
// 02.01 only the declared encoding differs, so it is set back before comparing.
TEST(StateFile, BothEnvelopeVersionsOpenToTheSameText) {
    const std::string xml = ShippedStates();
    ASSERT_FALSE(xml.empty());
    for (const auto version : {SFV_0101, SFV_0201}) {
        const std::string file = MakeEnvelopedStateFile(xml, version);
        EXPECT_EQ(file.substr(0, 33),
                  version == SFV_0101 ? StateFileHeader0101 : StateFileHeader0201);
        std::string opened = OpenEnvelopedStateFile(file);
        if (version == SFV_0201) {
            // The declaration names the code page the body was written in.
            EXPECT_NE(opened.find("encoding=\"windows-1251\""), std::string::npos);
            const auto at = opened.find("windows-1251");
            opened.replace(at, 12, "UTF-8");
        }
        EXPECT_EQ(opened, xml);
        TStateTables t;
        EXPECT_TRUE(t.LoadFromXml(OpenEnvelopedStateFile(file)));
        EXPECT_EQ(t.FindState(UnitTypeLoop, 4)->Name, "ПОЖАР");
    }
}

// The 02.01 body is the text in code page 1251, enciphered with RC5 at 12 rounds under the 1251
// bytes of StateFileKeyText. The 13-byte body is one 8-byte block plus a 5-byte tail left plain.
TEST(StateFile, Version0201IsCodePage1251UnderTheSecondKey) {
    const std::string xml = "<a t=\"Взят\"/>"; // 13 characters, 17 bytes in UTF-8
    TStateFileKeys keys;
    keys.StateFileKeyText = "ключ для файла состояний"; // Cyrillic key: its 1251 bytes
    const std::string file = MakeEnvelopedStateFile(xml, SFV_0201, keys);
    ASSERT_EQ(file.size(), 33u + 13u);
    std::string body = file.substr(33);
    const std::string key = Utf8ToCp1251(keys.StateFileKeyText);
    TRC5W32(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), 12)
        .Decrypt(std::span(reinterpret_cast<std::uint8_t*>(body.data()), body.size()));
    EXPECT_EQ(body, Utf8ToCp1251(xml));
    EXPECT_EQ(file.substr(33 + 8), Utf8ToCp1251(xml).substr(8)) << "the 5-byte tail stays plain";
    EXPECT_EQ(OpenEnvelopedStateFile(file, keys), xml);

    // Version 01.01 uses the storage key, and the text stays UTF-8.
    const std::string v1 = MakeEnvelopedStateFile(xml, SFV_0101, keys);
    std::string body1 = v1.substr(33);
    TRC5W32::FromText(keys.StorageKeyText, 12)
        .Decrypt(std::span(reinterpret_cast<std::uint8_t*>(body1.data()), body1.size()));
    EXPECT_EQ(body1, xml);
}

// Input shorter than the header throws. Writing 02.01 throws when code page 1251 cannot hold a
// character, such as the emoji.
TEST(StateFile, BadEnvelopes) {
    try {
        OpenEnvelopedStateFile("KORDO VeltaPro  FileVersion 03.00<xml/>");
        FAIL() << "no error";
    } catch (const EStateFileError& e) {
        EXPECT_NE(std::string(e.what()).find("KORDO VeltaPro  FileVersion 03.00"),
                  std::string::npos);
    }
    EXPECT_THROW(OpenEnvelopedStateFile("short"), EStateFileError);
    EXPECT_THROW(OpenEnvelopedStateFile(""), EStateFileError);
    EXPECT_THROW(MakeEnvelopedStateFile("<a t=\"😀\"/>", SFV_0201), EStateFileError);
    // A wrong key yields text that is no XML.
    const std::string file = MakeEnvelopedStateFile(ShippedStates(), SFV_0201);
    TStateFileKeys wrong;
    wrong.StateFileKeyText = "another key of 24 chars!";
    TStateTables t;
    // Opening does not detect a wrong key; only parsing its output as XML fails.
    EXPECT_FALSE(t.LoadFromXml(OpenEnvelopedStateFile(file, wrong)));
}

// With neither maraPrC.xml nor CrParam.xml in the folder, the load fails and the error names
// CrParam.xml.
TEST(StateFile, FolderPrefersThePlainFile) {
    const TTempFolder temp;
    const auto& dir = temp.Path();
    TStateTables t;
    std::string error;
    EXPECT_FALSE(LoadStateTablesFromFolder(dir.string(), t, {}, &error));
    EXPECT_NE(error.find("CrParam.xml"), std::string::npos);
    EXPECT_TRUE(t.Events().empty());

    WriteWholeFile(dir / "CrParam.xml", MakeEnvelopedStateFile(ShippedStates(), SFV_0201));
    ASSERT_TRUE(LoadStateTablesFromFolder(dir.string(), t));
    EXPECT_EQ(t.FindState(UnitTypeDoor, 42)->Name, "ВЗЛОМ ДВЕРИ");

    // A plain file in code page 1251 that says so.
    WriteWholeFile(dir / "maraPrC.xml",
                   Utf8ToCp1251("<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><rs_event>"
                                "<event number=\"1\" name=\"Проба\" color=\"0.0.0\" type=\"x\"/>"
                                "</rs_event></r>"));
    // The plain maraPrC.xml is read instead of the enveloped CrParam.xml, and its 1251 text comes
    // out upper-cased as UTF-8.
    ASSERT_TRUE(LoadStateTablesFromFolder(dir.string(), t));
    EXPECT_EQ(t.Events().size(), 1u);
    EXPECT_EQ(t.Events()[0].Name, "ПРОБА");
    EXPECT_TRUE(t.Groups().empty());

    // A broken plain file does not fall back to the enveloped one.
    WriteWholeFile(dir / "maraPrC.xml", "<r>");
    EXPECT_FALSE(LoadStateTablesFromFolder(dir.string(), t));
    EXPECT_TRUE(t.Events().empty());

    // A bad header names itself.
    std::filesystem::remove(dir / "maraPrC.xml");
    WriteWholeFile(dir / "CrParam.xml", "KORDO VeltaPro  FileVersion 09.99....");
    EXPECT_FALSE(LoadStateTablesFromFolder(dir.string(), t, {}, &error));
    EXPECT_NE(error.find("FileVersion 09.99"), std::string::npos);
}

// Init loads only while the parser holds no tables, and it returns true even for a missing folder.
// After Release, such an Init leaves every event unknown.
TEST(StateParser, InitReadsTheFolderOnce) {
    TStateParser::Release();
    const TTempFolder temp;
    const auto& dir = temp.Path();
    WriteWholeFile(dir / "CrParam.xml", MakeEnvelopedStateFile(ShippedStates(), SFV_0101));
    EXPECT_TRUE(TStateParser::Init(dir.string()));
    std::string text;
    TStateParser::ParseEventCode(4, text);
    EXPECT_EQ(text, "[пожар] пожар в шлейфе");
    // Later calls keep the tables, even from another folder.
    EXPECT_TRUE(TStateParser::Init("/nonexistent"));
    TStateParser::ParseEventCode(4, text);
    EXPECT_EQ(text, "[пожар] пожар в шлейфе");
    TStateParser::Release();
    EXPECT_TRUE(TStateParser::Init("/nonexistent"));
    TStateParser::ParseEventCode(4, text);
    EXPECT_EQ(text, "Неизвестное событие");
    TStateParser::Release();
}
