#include "ui/hubdialogs/HubDialogTexts.h"

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the hub and proxy dialogs has its English text in the shipped
// language file, and the file's Russian text is the built-in one.
TEST(HubDialogTexts, TheLanguageFileTranslatesEveryText) {
    TLangDispatcher dispatcher;
    dispatcher.SetFileName((SourceFolder() / "data" / "lang" / "zonari.sib").string());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
    struct TCase {
        const char* Container;
        void (*AddBuiltIns)(TLangContainer&);
        int Count;
    };
    for (const TCase& c : {TCase{HubDialogContainerName, AddHubDialogBuiltIns, 29},
                           TCase{ProxyDialogContainerName, AddProxyDialogBuiltIns, 10}}) {
        TLangContainer builtIn(c.Container);
        c.AddBuiltIns(builtIn);
        const TLangContainer& loaded = dispatcher.Container(c.Container);
        int checked = 0;
        for (ELangEntryKind kind : {LEK_Caption, LEK_String, LEK_OtherString}) {
            for (const auto& [folded, texts] : builtIn.BuiltIn().Entries(kind)) {
                EXPECT_FALSE(loaded.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
                EXPECT_EQ(loaded.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
                ++checked;
            }
        }
        EXPECT_EQ(checked, c.Count) << c.Container;
    }
}

} // namespace
