#include "support/LangFile.h"

#include "common/ProgramFolders.h"
#include "support/ActiveVeltaLanguage.h"
#include "support/EnvironmentScope.h"
#include "support/FileContent.h"
#include "support/LangDataModule.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace {

const std::string Head = "zonari-lang 1\nlanguage 1 \"Русский\"\nlanguage 2 \"English\"\n";

TEST(LangFile, ParsesEntriesEscapesAndComments) {
    const std::string text = "\xEF\xBB\xBF# comment\r\n" + Head +
                             "\n  [TfrmLineDialog]  \r\n"
                             "  # indented comment\n"
                             "caption   TfrmLineDialog\n"
                             "  1 \"Линия\"\n"
                             "\t2\t\"Line\"\t\n"
                             "dialog No To All\n"
                             "  2 \"N&o to All\"\n"
                             "string msg\n"
                             "  1 \"a\\\\b \\\"q\\\"\\r\\n\\tx  \"\n"
                             "items cbType.Items\n"
                             "  2 \"\"\n";
    std::string error;
    auto data = ParseLangFile(text, &error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->Languages, (std::vector<std::string>{"Русский", "English"}));
    const TLangEntries* c = data->FindContainer("TfrmLineDialog");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Text(LEK_Caption, "tfrmlinedialog", 1), "Линия");
    EXPECT_EQ(c->Text(LEK_Caption, "TfrmLineDialog", 2), "Line");
    EXPECT_EQ(c->Text(LEK_DialogCaption, "No To All", 2), "N&o to All");
    EXPECT_EQ(c->Text(LEK_String, "msg", 1), "a\\b \"q\"\r\n\tx  ");
    EXPECT_TRUE(c->Contains(LEK_MultiLine, "cbType.Items"));
    EXPECT_EQ(data->FindContainer("tfrmlinedialog"), nullptr); // container names are exact
}

TEST(LangFile, RefusesMalformedText) {
    struct TCase {
        const char* Why;
        std::string Text;
    };
    const TCase cases[] = {
        {"empty", ""},
        {"no header", "language 1 \"Русский\"\n"},
        {"other version", "zonari-lang 2\nlanguage 1 \"Русский\"\n"},
        {"no language", "zonari-lang 1\n# nothing\n"},
        {"languages out of order", "zonari-lang 1\nlanguage 2 \"English\"\n"},
        {"language twice", "zonari-lang 1\nlanguage 1 \"A\"\nlanguage 1 \"B\"\n"},
        {"empty language name", "zonari-lang 1\nlanguage 1 \"\"\n"},
        {"language after container", Head + "[T]\nlanguage 3 \"X\"\n"},
        {"entry outside container", Head + "string a\n  1 \"x\"\n"},
        {"text outside entry", Head + "[T]\n  1 \"x\"\n"},
        {"undeclared language", Head + "[T]\nstring a\n  3 \"x\"\n"},
        {"language 0", Head + "[T]\nstring a\n  0 \"x\"\n"},
        {"huge language number", Head + "[T]\nstring a\n  99999999999 \"x\"\n"},
        {"text twice", Head + "[T]\nstring a\n  1 \"x\"\n  1 \"y\"\n"},
        {"key twice (case)", Head + "[T]\nstring Key\nstring KEY\n"},
        {"container twice", Head + "[T]\n[T]\n"},
        {"unknown kind", Head + "[T]\nlabel a\n"},
        {"entry without key", Head + "[T]\nstring\n"},
        {"unterminated text", Head + "[T]\nstring a\n  1 \"x\n"},
        {"unquoted text", Head + "[T]\nstring a\n  1 x\n"},
        {"no blank after number", Head + "[T]\nstring a\n  1\"x\"\n"},
        {"stray quote", Head + "[T]\nstring a\n  1 \"x\"y\"\n"},
        {"junk after text", Head + "[T]\nstring a\n  1 \"x\" y\n"},
        {"unknown escape", Head + "[T]\nstring a\n  1 \"\\q\"\n"},
        {"trailing backslash", Head + "[T]\nstring a\n  1 \"x\\\"\n"},
        {"bad container line", Head + "[T\n"},
        {"blank in container name", Head + "[T x]\n"},
        {"control character", Head + "[T]\nstring a\n  1 \"x\x01\"\n"},
        {"bare CR inside line", Head + "[T]\nstring a\r  1 \"x\"\n"},
        {"invalid UTF-8", Head + "[T]\nstring a\n  1 \"\xD0\"\n"},
        {"overlong UTF-8", Head + "[T]\nstring a\n  1 \"\xC0\xAF\"\n"},
        {"surrogate in UTF-8", Head + "[T]\nstring a\n  1 \"\xED\xA0\x80\"\n"},
        {"too large", Head + "#" + std::string(LangFileMaxSize, 'x') + "\n"},
    };
    for (const auto& tc : cases) {
        std::string error;
        EXPECT_FALSE(ParseLangFile(tc.Text, &error)) << tc.Why;
        EXPECT_FALSE(error.empty()) << tc.Why;
    }
}

TEST(LangFile, WriteThenParseGivesTheSameTexts) {
    TLangFileData data;
    data.Languages = {"Русский", "English", "Deutsch"};
    TLangEntries& c = data.AddContainer("TMainForm");
    c.SetText(LEK_Caption, "refresh", 1, "Считать");
    c.SetText(LEK_Caption, "refresh", 3, "Lesen");
    c.SetText(LEK_OtherString, "OpenDialog.Filter", 2, "JSON (*.json)|*.json");
    c.SetText(LEK_String, "MSG_Quoted", 2, "a \"b\" \\ c\r\nd\te  ");
    c.SetText(LEK_Charset, "Font", 1, "RUSSIAN_CHARSET");
    c.Entry(LEK_Hint, "empty_entry");
    data.AddContainer("TEmpty");

    auto back = ParseLangFile(WriteLangFile(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Languages, data.Languages);
    ASSERT_EQ(back->Containers.size(), 2u);
    EXPECT_EQ(back->Containers[0].first, "TMainForm");
    EXPECT_EQ(back->Containers[1].first, "TEmpty");
    const TLangEntries& b = back->Containers[0].second;
    for (std::size_t k = 0; k < LangEntryKindCount; ++k) {
        const auto kind = static_cast<ELangEntryKind>(k);
        ASSERT_EQ(b.Entries(kind).size(), c.Entries(kind).size()) << k;
        for (const auto& [folded, entry] : c.Entries(kind)) {
            for (int lang = 1; lang <= 3; ++lang) {
                EXPECT_EQ(b.Text(kind, entry.Key, lang), c.Text(kind, entry.Key, lang))
                    << entry.Key << " " << lang;
            }
        }
    }
}

// The shipped file: well formed, Russian and English, and a text in both languages for
// every key the main module has built in, plus the device model names.
TEST(ShippedLangFile, EveryMainModuleKeyInBothLanguages) {
    const char* source = std::getenv("ZONARI_SOURCE");
    ASSERT_NE(source, nullptr);
    std::string error;
    auto data = LoadLangFile(std::string(source) + "/data/lang/zonari.sib", &error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->Languages, (std::vector<std::string>{"Русский", "English"}));
    const TLangEntries* file = data->FindContainer("TLangDataModule");
    ASSERT_NE(file, nullptr);

    const TLangDataModule builtIn;
    const TLangEntries& keys = builtIn.MainLang().BuiltIn();
    for (std::size_t k = 0; k < LangEntryKindCount; ++k) {
        const auto kind = static_cast<ELangEntryKind>(k);
        for (const auto& [folded, entry] : keys.Entries(kind)) {
            EXPECT_EQ(file->Text(kind, entry.Key, 1), entry.Texts.at(0)) << entry.Key;
            EXPECT_FALSE(file->Text(kind, entry.Key, 2).empty()) << entry.Key;
        }
        // Beside the built-in keys the file holds only device and element names.
        for (const auto& [folded, entry] : file->Entries(kind)) {
            EXPECT_TRUE(keys.Contains(kind, entry.Key) || folded.starts_with("device_") ||
                        folded.starts_with("sensor_"))
                << entry.Key;
            EXPECT_EQ(entry.Texts.size(), 2u) << entry.Key;
        }
    }
    for (int type = 0; type <= 12; ++type) {
        const std::string key = "device_" + std::to_string(type);
        EXPECT_FALSE(file->Text(LEK_String, key, 1).empty()) << key;
        EXPECT_FALSE(file->Text(LEK_String, key, 2).empty()) << key;
    }
    // The English blink patterns keep the positions of the Russian ones.
    for (int n = 1; n <= 64; ++n) {
        const std::string key = "mask_" + std::to_string(n);
        const std::string ru = file->Text(LEK_String, key, 1);
        const std::string en = file->Text(LEK_String, key, 2);
        const std::size_t positions = 32 * std::string("●").size();
        ASSERT_GE(en.size(), positions) << key;
        EXPECT_EQ(en.substr(en.size() - positions), ru.substr(ru.size() - positions)) << key;
    }
}

void CollectNameKeys(const nlohmann::json& j, std::set<std::string>& keys) {
    if (j.is_string()) {
        const std::string s = FoldLangKey(j.get<std::string>());
        if (s.starts_with("sensor_") || s.starts_with("sensir_") || s.starts_with("param_") ||
            s.starts_with("device_")) {
            keys.insert(j.get<std::string>());
        }
    } else if (j.is_structured()) {
        for (const auto& item : j) {
            CollectNameKeys(item, keys);
        }
    }
}

// Every name key the sample device descriptions use has a text in both languages, and
// every sample device type has a model name.
TEST(ShippedLangFile, NamesEveryKeyOfTheSampleDescriptions) {
    const std::string source = std::getenv("ZONARI_SOURCE");
    std::ifstream in(source + "/data/storage.json");
    if (!in) {
        GTEST_SKIP() << "no data/storage.json";
    }
    const auto storage = nlohmann::json::parse(in);
    std::set<std::string> keys;
    CollectNameKeys(storage, keys);
    ASSERT_FALSE(keys.empty());
    auto data = LoadLangFile(source + "/data/lang/zonari.sib");
    ASSERT_TRUE(data);
    const TLangEntries* file = data->FindContainer("TLangDataModule");
    ASSERT_NE(file, nullptr);
    for (const std::string& key : keys) {
        EXPECT_FALSE(file->Text(LEK_String, key, 1).empty())
            << key << " has no Russian text in data/lang/zonari.sib";
        EXPECT_FALSE(file->Text(LEK_String, key, 2).empty())
            << key << " has no English text in data/lang/zonari.sib";
    }
    ASSERT_TRUE(storage.contains("devices"));
    for (const auto& device : storage["devices"]) {
        ASSERT_TRUE(device.contains("id"));
        const std::string key = "device_" + std::to_string(device["id"].get<int>());
        EXPECT_FALSE(file->Text(LEK_String, key, 2).empty()) << key;
    }
}

TEST(ShippedLangFile, CopiedIntoTheLanguageFolderAndLoaded) {
    const char* bin = std::getenv("ZONARI_BIN");
    ASSERT_NE(bin, nullptr);
    TLangDataModule m(std::string(bin) + "/Lang/", 2);
    EXPECT_EQ(m.MainLangDispatcher().LanguageCount(), 2);
    EXPECT_EQ(m.GetTextOrDefault("param_temp"), "Temperature");
    EXPECT_EQ(m.GetDeviceNameByType(0), "KP-0 control panel");
    EXPECT_EQ(m.GetDeviceNameByType(13), "Unknown device");
}

// Start-up as the program does it: the active language from the common configuration
// file, the language file from the language folder, both found from the program folder.
// The program folders are resolved once per process; no other test here uses them.
TEST(ShippedLangFile, FoundThroughTheProgramFolders) {
    const TTempFolder home;
    const std::string folder = home.Folder();
    std::filesystem::create_directory(folder + "Lang");
    std::filesystem::copy_file(std::string(std::getenv("ZONARI_SOURCE")) + "/data/lang/zonari.sib",
                               folder + "Lang/zonari.sib");
    WriteWholeFile(folder + "velta.ini", "[Language]\r\nActiveLanguage=2\r\n");
    const TEnvironmentScope programHome("ZONARI_HOME", folder);
    const TEnvironmentScope noRegistry("ZONARI_REGISTRY", std::nullopt);

    TActiveVeltaLanguage::ReadFromCommonConfig();
    EXPECT_EQ(TActiveVeltaLanguage::GetLanguageCode(), "ENG");
    TLangDataModule& m = TLangDataModule::CreateInstance();
    EXPECT_EQ(m.LangFilePath(), folder + "Lang/zonari.sib");
    EXPECT_EQ(m.MainLangDispatcher().ActiveLanguage(), 2);
    EXPECT_EQ(m.GetDeviceNameByType(1), "AM-2 addressable expander");
    EXPECT_EQ(m.unknownDevice(), "Unknown device");

    TLangDataModule::ReleaseInstance();
    TActiveVeltaLanguage::SetActiveLanguage(1);
}

} // namespace
