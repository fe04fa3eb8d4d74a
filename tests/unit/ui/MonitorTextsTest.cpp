#include "ui/monitor/MonitorTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(MonitorTexts, BuiltInRussian) {
    TLangDispatcher languages;
    const TLangContainer& lang = MonitorLang(languages);
    EXPECT_EQ(lang.Caption(MonitorDockContainerName), "Монитор линии");
    EXPECT_EQ(lang.Caption("Pause"), "Пауза");
    EXPECT_EQ(lang.GetTextOrDefault("ColumnAddress"), "Адрес");
}

// Every built-in text of the window has its English text in the shipped language file, and
// the file's Russian text is the built-in one.
TEST(MonitorTexts, TheLanguageFileTranslatesEveryText) {
    EXPECT_EQ(CheckShippedTranslations(MonitorLang, {LEK_Caption, LEK_Hint, LEK_String}), 24);
    TLangDispatcher dispatcher;
    ASSERT_NO_FATAL_FAILURE(LoadShippedLanguageFile(dispatcher));
    const TLangContainer& lang = MonitorLang(dispatcher);
    ASSERT_TRUE(dispatcher.SetActiveLanguage(2));
    EXPECT_EQ(lang.Caption(MonitorDockContainerName), "Line monitor");
    EXPECT_EQ(lang.GetTextOrDefault("Counts"), "Frames: %1, skipped while paused: %2, lost: %3");
    EXPECT_EQ(lang.GetTextOrDefault("TablePaused"), "Scrolling paused, new frames: %1");
}

} // namespace
