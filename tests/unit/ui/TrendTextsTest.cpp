#include "ui/trends/TrendTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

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
    EXPECT_EQ(CheckShippedTranslations(TrendLang, {LEK_Caption, LEK_Hint, LEK_String}), 7);
    TLangDispatcher dispatcher;
    ASSERT_NO_FATAL_FAILURE(LoadShippedLanguageFile(dispatcher));
    const TLangContainer& lang = TrendLang(dispatcher);
    ASSERT_TRUE(dispatcher.SetActiveLanguage(2));
    EXPECT_EQ(lang.Caption("ExportCsv"), "Export to CSV…");
}

} // namespace
