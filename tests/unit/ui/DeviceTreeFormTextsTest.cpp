#include "ui/zones/DeviceTreeFormTexts.h"

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the zone selection window has its English text in the shipped
// language file, and the file's Russian text is the built-in one.
TEST(DeviceTreeFormTexts, TheLanguageFileTranslatesEveryText) {
    TLangContainer builtIn(DeviceTreeFormContainerName);
    AddDeviceTreeFormBuiltIns(builtIn);
    TLangDispatcher dispatcher;
    dispatcher.SetFileName((SourceFolder() / "data" / "lang" / "zonari.sib").string());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
    const TLangContainer& loaded = dispatcher.Container(DeviceTreeFormContainerName);
    int checked = 0;
    for (ELangEntryKind kind : {LEK_Caption, LEK_OtherString, LEK_String}) {
        for (const auto& [folded, texts] : builtIn.BuiltIn().Entries(kind)) {
            EXPECT_FALSE(loaded.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
            EXPECT_EQ(loaded.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 30);
}

} // namespace
