#include "ui/linedialogs/LineDialogTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the line dialogs has its English text in the shipped language
// file, and the file's Russian text is the built-in one.
TEST(LineDialogTexts, TheLanguageFileTranslatesEveryText) {
    struct TCase {
        const char* Container;
        TLangContainer& (*Lang)(TLangDispatcher&);
        int Count;
    };
    for (const TCase& c : {TCase{LineDialogContainerName, LineDialogLang, 30},
                           TCase{DeleteLineContainerName, DeleteLineLang, 9}}) {
        EXPECT_EQ(CheckShippedTranslations(c.Lang, {LEK_Caption, LEK_String}), c.Count)
            << c.Container;
    }
}

// A text of several lines keeps its lines, one per row of the text table.
TEST(LineDialogTexts, HintsKeepTheirLines) {
    TLangDispatcher plain;
    const TLangContainer& texts = LineDialogLang(plain);
    const std::string hint = texts.Text(LEK_String, "hint_ReadEvent");
    EXPECT_EQ(hint, "Вы можете включить чтение событий для данной линии,\r\n"
                    "прочитанные события удалятся с приборов и не попадут в АРМ.\r\n"
                    "ВНИМАНИЕ!\r\n"
                    "Отключение чтения событий в протоколе VeltaПро\r\n"
                    "работает на пультах начиная с версии 3.13 и 4.13.");
}

} // namespace
