#include "ui/monitor/MonitorTexts.h"

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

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
    TLangDispatcher dispatcher;
    dispatcher.SetFileName((SourceFolder() / "data" / "lang" / "zonari.sib").string());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
    TLangContainer& lang = MonitorLang(dispatcher);
    int checked = 0;
    for (ELangEntryKind kind : {LEK_Caption, LEK_Hint, LEK_String}) {
        for (const auto& [folded, texts] : lang.BuiltIn().Entries(kind)) {
            EXPECT_FALSE(lang.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
            EXPECT_EQ(lang.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 22);
    ASSERT_TRUE(dispatcher.SetActiveLanguage(2));
    EXPECT_EQ(lang.Caption(MonitorDockContainerName), "Line monitor");
    EXPECT_EQ(lang.GetTextOrDefault("Counts"), "Frames: %1, skipped while paused: %2, lost: %3");
}

} // namespace
