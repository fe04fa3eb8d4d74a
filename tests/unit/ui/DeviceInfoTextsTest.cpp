#include "ui/deviceinfo/DeviceInfoTexts.h"

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceInfoTexts, BuiltInRussian) {
    EXPECT_EQ(DeviceInfoColumnCaption(0), "");
    EXPECT_EQ(DeviceInfoColumnCaption(1), "Адрес");
    EXPECT_EQ(DeviceInfoColumnCaption(5), "Версия конфигурации (минимальная)");
    EXPECT_EQ(DeviceInfoColumnCaption(DeviceInfoFirstQualityColumn), "Опросы");
    EXPECT_EQ(DeviceInfoColumnCaption(12), "Потерян, раз");
    EXPECT_EQ(DeviceInfoColumnCaption(DeviceInfoColumnCount), "");
    EXPECT_EQ(DeviceInfoNoValueText(), "<НЕТ ЗНАЧЕНИЯ>");
    EXPECT_FALSE(DeviceInfoTitle().empty());
}

// Every built-in text of the window has its English text in the shipped language file, and
// the file's Russian text is the built-in one.
TEST(DeviceInfoTexts, TheLanguageFileTranslatesEveryText) {
    TLangDispatcher dispatcher;
    dispatcher.SetFileName((SourceFolder() / "data" / "lang" / "zonari.sib").string());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
    const TLangContainer& loaded = dispatcher.Container(DeviceInfoContainerName);
    const TLangContainer& builtIn = DeviceInfoLang();
    int checked = 0;
    for (ELangEntryKind kind : {LEK_Caption, LEK_String}) {
        for (const auto& [folded, texts] : builtIn.BuiltIn().Entries(kind)) {
            EXPECT_FALSE(loaded.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
            EXPECT_EQ(loaded.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 15);
}

} // namespace
