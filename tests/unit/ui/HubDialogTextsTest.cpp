#include "ui/hubdialogs/HubDialogTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the hub and proxy dialogs has its English text in the shipped
// language file, and the file's Russian text is the built-in one.
TEST(HubDialogTexts, TheLanguageFileTranslatesEveryText) {
    struct TCase {
        const char* Container;
        TLangContainer& (*Lang)(TLangDispatcher&);
        int Count;
    };
    for (const TCase& c : {TCase{HubDialogContainerName, HubDialogLang, 30},
                           TCase{ProxyDialogContainerName, ProxyDialogLang, 10}}) {
        EXPECT_EQ(CheckShippedTranslations(c.Lang, {LEK_Caption, LEK_String, LEK_OtherString}),
                  c.Count)
            << c.Container;
    }
}

} // namespace
