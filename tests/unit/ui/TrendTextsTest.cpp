#include "ui/trends/TrendTexts.h"

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <gtest/gtest.h>

namespace {

TEST(TrendTexts, BuiltInRussian) {
    TLangDispatcher languages;
    const TLangContainer& lang = TrendLang(languages);
    EXPECT_EQ(lang.Caption(TrendDockContainerName), "Тренды");
    EXPECT_EQ(lang.Caption("ExportCsv"), "Экспорт в CSV…");
    EXPECT_EQ(lang.GetTextOrDefault("TimeColumn"), "Время");
}

// Every built-in text of the pane has its English text in the shipped language file, and the
// file's Russian text is the built-in one.
TEST(TrendTexts, TheLanguageFileTranslatesEveryText) {
    TLangDispatcher dispatcher;
    dispatcher.SetFileName((SourceFolder() / "data" / "lang" / "zonari.sib").string());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
    TLangContainer& lang = TrendLang(dispatcher);
    int checked = 0;
    for (ELangEntryKind kind : {LEK_Caption, LEK_Hint, LEK_String}) {
        for (const auto& [folded, texts] : lang.BuiltIn().Entries(kind)) {
            EXPECT_FALSE(lang.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
            EXPECT_EQ(lang.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 7);
    ASSERT_TRUE(dispatcher.SetActiveLanguage(2));
    EXPECT_EQ(lang.Caption("ExportCsv"), "Export to CSV…");
}

} // namespace
