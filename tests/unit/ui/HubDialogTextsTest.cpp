#include "ui/hubdialogs/HubDialogTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the hub and proxy dialogs has its English text in the shipped
// language file, and the file's Russian text is the built-in one.
TEST(HubDialogTexts, TheLanguageFileTranslatesEveryText) {
    TLangDispatcher dispatcher;
    ASSERT_NO_FATAL_FAILURE(LoadShippedLanguageFile(dispatcher));
    struct TCase {
        const char* Container;
        TLangContainer& (*Lang)(TLangDispatcher&);
        int Count;
    };
    for (const TCase& c : {TCase{HubDialogContainerName, HubDialogLang, 30},
                           TCase{ProxyDialogContainerName, ProxyDialogLang, 10}}) {
        TLangDispatcher plain;
        const TLangContainer& builtIn = c.Lang(plain);
        const TLangContainer& loaded = dispatcher.Container(c.Container);
        const int checked =
            CheckTranslatedTexts(builtIn, loaded, {LEK_Caption, LEK_String, LEK_OtherString});
        EXPECT_EQ(checked, c.Count) << c.Container;
    }
}

} // namespace
