#include "ui/main/MainFormTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the main window has its English text in the shipped language
// file, and the file's Russian text is the built-in one.
TEST(MainFormTexts, TheLanguageFileTranslatesEveryText) {
    EXPECT_GE(CheckShippedTranslations(MainFormLang,
                                       {LEK_Caption, LEK_Hint, LEK_OtherString, LEK_String}),
              45);
    TLangDispatcher dispatcher;
    ASSERT_NO_FATAL_FAILURE(LoadShippedLanguageFile(dispatcher));
    ASSERT_TRUE(dispatcher.SetActiveLanguage(2));
    EXPECT_EQ(MainFormLang(dispatcher).GetTextOrDefault("EventListPaused"),
              "Scrolling paused, new events: %1");
}

TEST(MainFormTexts, BuiltInCaptionsOfTheWindow) {
    TLangDispatcher plain;
    const TLangContainer& texts = MainFormLang(plain);
    EXPECT_EQ(texts.Caption("TMainForm"), "Состояние шлейфов приборов:");
    EXPECT_EQ(texts.Caption("refresh"), "Считать");
    EXPECT_EQ(texts.Hint("period"), "Период обновления состояния приборов в секундах.");
    EXPECT_EQ(texts.Text(LEK_OtherString, "TVout.Columns[0]"), "Шлейфы");
    EXPECT_EQ(texts.GetTextOrDefault("EventListPaused"),
              "Прокрутка остановлена, новых событий: %1");
}

} // namespace
