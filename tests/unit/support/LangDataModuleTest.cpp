#include "support/LangDataModule.h"

#include "common/ConfigFile.h"
#include "support/ActiveVeltaLanguage.h"
#include "support/DataPaths.h"
#include "support/FileContent.h"
#include "support/MainLangTexts.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A temporary language folder (with its trailing separator) holding one zonari.sib.
class LangFolder {
public:
    explicit LangFolder(const std::string& content) {
        WriteWholeFile(FDir.File(TLangDataModule::LangFileName), content);
    }
    std::string Path() const { return FDir.Folder(); }

private:
    TTempFolder FDir;
};

const char* const TwoLanguages = R"(zonari-lang 1
language 1 "Русский"
language 2 "English"
[TLangDataModule]
string unknown_device
  2 "Unknown device"
string device_7
  1 "СК-1"
  2 "SK-1"
string device_9
  1 "только русский"
string param_temp
  2 "Temperature"
string ERRCON_404
  2 "#404: Not found"
)";

TEST(LangDataModule, BuiltInTextsWithoutFile) {
    TLangDataModule m;
    EXPECT_EQ(m.GetTextOrDefault("mask_2"), "Выкл.:  ○○○○○○○○○○○○○○○○○○○○○○○○○○○○○○○○");
    EXPECT_EQ(m.GetDeviceNameByType(5), "Неизвестное устройство");
    EXPECT_EQ(m.unknownDevice(), "Неизвестное устройство");
    EXPECT_EQ(m.GetTextOrDefault("PARAM_TEMP"), "Температура");
    EXPECT_EQ(m.GetTextOrDefault("esscAirFlowBreak"),
              "Прерывание воздушного потока (обрыв трубопровода)");
    EXPECT_EQ(m.GetTextOrDefault(std::string(SensorStateCodeKey(15))),
              "Низкое напряжение питания извещателя");
    EXPECT_EQ(m.GetTextOrDefault("ErrorMessage_01"),
              "Файл настроек \"%s\" не найден!\r\nДля корректной работы требуется перезапуск "
              "программы!");
    EXPECT_EQ(m.MainLang().GetText(LEK_DialogCaption, "no to all", 1), "N&o to All");
    EXPECT_EQ(m.MainLangDispatcher().LanguageCount(), 1);
}

TEST(LangDataModule, MissingFileKeepsBuiltInTexts) {
    const TTempFolder dir;
    const std::string folder = dir.Folder();
    TLangDataModule m(folder, 2);
    EXPECT_EQ(m.LangFilePath(), folder + "zonari.sib");
    EXPECT_EQ(m.MainLangDispatcher().ActiveLanguage(), 1);
    EXPECT_EQ(m.GetTextOrDefault("param_temp"), "Температура");
}

TEST(LangDataModule, FileTextsInActiveLanguage) {
    LangFolder folder(TwoLanguages);
    TLangDataModule m(folder.Path(), 2);
    EXPECT_EQ(m.MainLangDispatcher().FileName(), folder.Path() + "zonari.sib");
    EXPECT_EQ(m.MainLangDispatcher().ActiveLanguage(), 2);
    EXPECT_EQ(m.GetTextOrDefault("param_temp"), "Temperature");
    EXPECT_EQ(m.GetTextOrDefault("param_resist"), "Сопротивление");
    EXPECT_EQ(m.unknownDevice(), "Unknown device");
    EXPECT_EQ(m.GetDeviceNameByType(7), "SK-1");
    // Only a language 1 text: the device name falls to the unknown-device text,
    // the plain lookup to language 1.
    EXPECT_EQ(m.GetDeviceNameByType(9), "Unknown device");
    EXPECT_EQ(m.GetTextOrDefault("device_9"), "только русский");
    EXPECT_EQ(m.TranslateHTTPErrorConnection(404, false), "#404: Not found");
}

TEST(LangDataModule, ActiveLanguageBeyondFileKeepsLanguageOne) {
    LangFolder folder(TwoLanguages);
    TLangDataModule m(folder.Path(), 3);
    EXPECT_EQ(m.MainLangDispatcher().ActiveLanguage(), 1);
    EXPECT_EQ(m.GetDeviceNameByType(7), "СК-1");
    EXPECT_EQ(m.GetDeviceNameByType(9), "только русский");
    EXPECT_EQ(m.unknownDevice(), "Неизвестное устройство");
}

TEST(LangDataModule, MalformedFileIsIgnored) {
    const char* const broken[] = {
        "",                         // empty file
        "language 1 \"Русский\"\n", // no header
        "zonari-lang 1\nlanguage 1 \"Русский\"\n[TLangDataModule]\nstring param_temp\n  1 \"T",
        "\xFF\xFEz\0", // UTF-16 byte-order mark
    };
    for (const char* content : broken) {
        LangFolder folder(content);
        TLangDataModule m(folder.Path(), 1);
        EXPECT_EQ(m.MainLangDispatcher().LanguageCount(), 1);
        EXPECT_EQ(m.GetTextOrDefault("param_temp"), "Температура");
        EXPECT_EQ(m.unknownDevice(), "Неизвестное устройство");
    }
    // A folder in place of the file is not read either.
    const TTempFolder dir;
    std::filesystem::create_directory(dir.File("zonari.sib"));
    TLangDataModule m(dir.Folder(), 2);
    EXPECT_EQ(m.GetTextOrDefault("param_temp"), "Температура");
}

TEST(LangDataModule, HubConnectionErrors) {
    TLangDataModule m;
    EXPECT_EQ(m.TranslateHTTPErrorConnection(11001, true),
              "#11001: Адрес устройства или прокси-сервера указан неверно!");
    EXPECT_EQ(m.TranslateHTTPErrorConnection(11001, false),
              "#11001: Адрес устройства указан неверно!");
    EXPECT_EQ(m.TranslateHTTPErrorConnection(10061, true),
              "#10061: Соединение было отклонено удаленным устройством!");
    EXPECT_EQ(m.TranslateHTTPErrorConnection(503, false), "#503: Сервис недоступен!");
    EXPECT_EQ(m.TranslateHTTPErrorConnection(404, false), "");
}

enum ETestLineType { LT_Preset, LT_RS, LT_Ethernet };
enum class ETestProtocol { PT_Velta, PT_VeltaPro, PT_Velta2 };

// The texts the module's operations word, with their built-in (Russian) text.
struct TOperationText {
    const char* what;
    std::string (*text)(const TLangDataModule&);
    const char* russian;
};

const TOperationText OperationTexts[] = {
    {"element 3", [](const TLangDataModule& m) { return m.ElementTypeToString(3); }, "Шлейф"},
    {"element 8", [](const TLangDataModule& m) { return m.ElementTypeToString(8); }, "Считыватель"},
    {"element 9", [](const TLangDataModule& m) { return m.ElementTypeToString(9); }, "Реле"},
    {"element 30", [](const TLangDataModule& m) { return m.ElementTypeToString(30); }, "Адресат"},
    {"element 2045", [](const TLangDataModule& m) { return m.ElementTypeToString(2045); },
     "Определяется"},
    {"element 0", [](const TLangDataModule& m) { return m.ElementTypeToString(0); },
     "Неизвестный элемент"},
    {"element -3", [](const TLangDataModule& m) { return m.ElementTypeToString(-3); },
     "Неизвестный элемент"},
    {"no contact", [](const TLangDataModule& m) { return m.Error10ToString(1); }, "Нет контакта"},
    {"other error", [](const TLangDataModule& m) { return m.Error10ToString(0); },
     "Не поддерживается"},
    {"preset lines", [](const TLangDataModule& m) { return m.LineTypeToLocaleString(LT_Preset); },
     "Доступные линии"},
    {"COM port", [](const TLangDataModule& m) { return m.LineTypeToLocaleString(LT_RS); },
     "COM порт"},
    {"Ethernet", [](const TLangDataModule& m) { return m.LineTypeToLocaleString(LT_Ethernet); },
     "Ethernet устройство"},
    {"Velta",
     [](const TLangDataModule& m) { return m.ProtocolTypeToString(ETestProtocol::PT_Velta); },
     "Velta"},
    {"Velta PRO",
     [](const TLangDataModule& m) { return m.ProtocolTypeToString(ETestProtocol::PT_VeltaPro); },
     "Velta ПРО"},
    {"Velta 2",
     [](const TLangDataModule& m) { return m.ProtocolTypeToString(ETestProtocol::PT_Velta2); },
     "Velta 2"},
    {"unknown event", [](const TLangDataModule& m) { return m.unknownEvent(); },
     "Неизвестное событие"},
    {"unknown state", [](const TLangDataModule& m) { return m.unknownState(); },
     "Неизвестное состояние"},
    {"unknown value", [](const TLangDataModule& m) { return m.unknownValue(); }, "Неизвестно"},
    {"unsupported", [](const TLangDataModule& m) { return m.unsupported(); }, "Не поддерживается"},
    {"not ready", [](const TLangDataModule& m) { return m.notReadyNow(); },
     "Требуется повторный запрос"},
    {"unknown device", [](const TLangDataModule& m) { return m.unknownDevice(); },
     "Неизвестное устройство"},
    {"HTTP 503",
     [](const TLangDataModule& m) { return m.TranslateHTTPErrorConnection(503, false); },
     "#503: Сервис недоступен!"},
};

// Values outside the enumerations have no text in any language.
void ExpectNoTextOutsideTheEnumerations(const TLangDataModule& m) {
    EXPECT_EQ(m.LineTypeToLocaleString(static_cast<ETestLineType>(3)), "");
    EXPECT_EQ(m.LineTypeToLocaleString(-1), "");
    EXPECT_EQ(m.ProtocolTypeToString(-1), "");
    EXPECT_EQ(m.ProtocolTypeToString(3), "");
}

// Cyrillic letters (U+0400..U+04FF) are two UTF-8 bytes with the lead byte 0xD0..0xD3.
bool HasCyrillic(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xD0 && byte <= 0xD3;
    });
}

TEST(LangDataModule, BuiltInTextsOfTheOperations) {
    const TLangDataModule m;
    for (const TOperationText& t : OperationTexts) {
        EXPECT_EQ(t.text(m), t.russian) << t.what;
    }
    ExpectNoTextOutsideTheEnumerations(m);
}

// With the shipped language file, a switch of the active language (as View > Language does)
// turns every text the operations word English at once, and a switch back gives the
// Russian texts unchanged.
TEST(LangDataModule, OperationTextsFollowALanguageSwitch) {
    TLangDataModule m((SourceFolder() / "data" / "lang").string() + "/", 1);
    ASSERT_EQ(m.MainLangDispatcher().LanguageCount(), 2);
    for (const int language : {2, 1, 2}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(m.MainLangDispatcher().SetActiveLanguage(language));
        for (const TOperationText& t : OperationTexts) {
            const std::string text = t.text(m);
            if (language == 1) {
                EXPECT_EQ(text, t.russian) << t.what;
            } else {
                EXPECT_FALSE(text.empty()) << t.what;
                EXPECT_FALSE(HasCyrillic(text)) << t.what << ": " << text;
            }
        }
        ExpectNoTextOutsideTheEnumerations(m);
    }
    EXPECT_EQ(m.Error10ToString(1), "No contact");
    EXPECT_EQ(m.LineTypeToLocaleString(LT_RS), "COM port");
    EXPECT_EQ(m.ProtocolTypeToString(ETestProtocol::PT_VeltaPro), "Velta PRO");
}

// Every text the module holds built in is English after a switch to English: the shipped
// file gives each an English text without a Cyrillic letter.
TEST(LangDataModule, EveryBuiltInTextHasAnEnglishText) {
    TLangDataModule m((SourceFolder() / "data" / "lang").string() + "/", 2);
    int checked = 0;
    for (std::size_t k = 0; k < LangEntryKindCount; ++k) {
        const auto kind = static_cast<ELangEntryKind>(k);
        for (const auto& [folded, entry] : m.MainLang().BuiltIn().Entries(kind)) {
            const std::string text = m.MainLang().GetExactText(kind, entry.Key, 2);
            EXPECT_FALSE(text.empty()) << entry.Key;
            EXPECT_FALSE(HasCyrillic(text)) << entry.Key << ": " << text;
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
}

TEST(LangDataModule, ProcessWideInstance) {
    LangFolder folder(TwoLanguages);
    TLangDataModule::CreateInstance(folder.Path(), 2);
    EXPECT_EQ(TLangDataModule::GetInstance().GetTextOrDefault("param_temp"), "Temperature");
    TLangDataModule::ReleaseInstance();
    EXPECT_EQ(TLangDataModule::GetInstance().GetTextOrDefault("param_temp"), "Температура");
    TLangDataModule::ReleaseInstance();
}

TEST(ActiveVeltaLanguage, ReadFromCommonConfigurationFile) {
    struct TCase {
        const char* Content; // nullptr: no file
        int Number;
        const char* Code;
    };
    const TCase cases[] = {
        {nullptr, 1, "RUS"},
        {"[Language]\r\nActiveLanguage=2\r\n", 2, "ENG"},
        {"[Language]\r\nActiveLanguage=3\r\n", 3, "RUS"},
        {"[language]\nactivelanguage=2\n", 2, "ENG"},
        {"[Language]\nActiveLanguage=English\n", 1, "RUS"},
        {"[Path]\nActiveLanguage=2\n", 1, "RUS"},
    };
    for (const auto& tc : cases) {
        const TTempFolder dir;
        const std::string path = dir.File("velta.ini");
        if (tc.Content != nullptr) {
            WriteWholeFile(path, tc.Content);
        }
        TActiveVeltaLanguage::SetActiveLanguage(7);
        TActiveVeltaLanguage::ReadFromConfig(CVeltaConfig(path, true));
        EXPECT_EQ(TActiveVeltaLanguage::GetActiveLanguage(), tc.Number) << tc.Number;
        EXPECT_EQ(TActiveVeltaLanguage::GetLanguageCode(), tc.Code) << tc.Number;
    }
    TActiveVeltaLanguage::SetActiveLanguage(1);
}

TEST(ActiveVeltaLanguage, CodeFollowsNumber) {
    TActiveVeltaLanguage::SetActiveLanguage(2);
    EXPECT_EQ(TActiveVeltaLanguage::GetLanguageCode(), "ENG");
    TActiveVeltaLanguage::SetActiveLanguage(3);
    EXPECT_EQ(TActiveVeltaLanguage::GetActiveLanguage(), 3);
    EXPECT_EQ(TActiveVeltaLanguage::GetLanguageCode(), "RUS");
    TActiveVeltaLanguage::SetActiveLanguage(1);
    EXPECT_EQ(TActiveVeltaLanguage::GetLanguageCode(), "RUS");
}

} // namespace
