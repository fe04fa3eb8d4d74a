#include "ui/main/MainFormTexts.h"

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the main window has its English text in the shipped language
// file, and the file's Russian text is the built-in one.
TEST(MainFormTexts, TheLanguageFileTranslatesEveryText) {
    TLangContainer builtIn(MainFormContainerName);
    AddMainFormBuiltIns(builtIn);
    TLangDispatcher dispatcher;
    dispatcher.SetFileName((SourceFolder() / "data" / "lang" / "zonari.sib").string());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
    const TLangContainer& loaded = dispatcher.Container(MainFormContainerName);
    int checked = 0;
    for (ELangEntryKind kind : {LEK_Caption, LEK_Hint, LEK_OtherString, LEK_String}) {
        for (const auto& [folded, texts] : builtIn.BuiltIn().Entries(kind)) {
            EXPECT_FALSE(loaded.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
            EXPECT_EQ(loaded.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
            ++checked;
        }
    }
    EXPECT_GE(checked, 45);
}

TEST(MainFormTexts, BuiltInCaptionsOfTheWindow) {
    TLangContainer texts(MainFormContainerName);
    AddMainFormBuiltIns(texts);
    EXPECT_EQ(texts.Caption("TMainForm"), "Состояние шлейфов приборов:");
    EXPECT_EQ(texts.Caption("refresh"), "Считать");
    EXPECT_EQ(texts.Hint("period"), "Период обновления состояния приборов в секундах.");
    EXPECT_EQ(texts.Text(LEK_OtherString, "TVout.Columns[0]"), "Шлейфы");
}

} // namespace
