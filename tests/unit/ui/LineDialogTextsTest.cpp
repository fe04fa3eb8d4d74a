#include "ui/linedialogs/LineDialogTexts.h"

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the line dialogs has its English text in the shipped language
// file, and the file's Russian text is the built-in one.
TEST(LineDialogTexts, TheLanguageFileTranslatesEveryText) {
    TLangDispatcher dispatcher;
    dispatcher.SetFileName((SourceFolder() / "data" / "lang" / "zonari.sib").string());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
    struct TCase {
        const char* Container;
        void (*AddBuiltIns)(TLangContainer&);
        int Count;
    };
    for (const TCase& c : {TCase{LineDialogContainerName, AddLineDialogBuiltIns, 25},
                           TCase{DeleteLineContainerName, AddDeleteLineBuiltIns, 9}}) {
        TLangContainer builtIn(c.Container);
        c.AddBuiltIns(builtIn);
        const TLangContainer& loaded = dispatcher.Container(c.Container);
        int checked = 0;
        for (ELangEntryKind kind : {LEK_Caption, LEK_String}) {
            for (const auto& [folded, texts] : builtIn.BuiltIn().Entries(kind)) {
                EXPECT_FALSE(loaded.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
                EXPECT_EQ(loaded.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
                ++checked;
            }
        }
        EXPECT_EQ(checked, c.Count) << c.Container;
    }
}

// A text of several lines keeps its lines, one per row of the text table.
TEST(LineDialogTexts, HintsKeepTheirLines) {
    TLangContainer texts(LineDialogContainerName);
    AddLineDialogBuiltIns(texts);
    const std::string hint = texts.Text(LEK_String, "hint_ReadEvent");
    EXPECT_EQ(hint, "Вы можете включить чтение событий для данной линии,\r\n"
                    "прочитанные события удалятся с приборов и не попадут в АРМ.\r\n"
                    "ВНИМАНИЕ!\r\n"
                    "Отключение чтения событий в протоколе VeltaПро\r\n"
                    "работает на пультах начиная с версии 3.13 и 4.13.");
}

} // namespace
