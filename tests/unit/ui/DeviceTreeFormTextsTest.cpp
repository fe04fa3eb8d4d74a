#include "ui/zones/DeviceTreeFormTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the zone selection window has its English text in the shipped
// language file, and the file's Russian text is the built-in one.
TEST(DeviceTreeFormTexts, TheLanguageFileTranslatesEveryText) {
    TLangDispatcher plain;
    const TLangContainer& builtIn = DeviceTreeFormLang(plain);
    TLangDispatcher dispatcher;
    ASSERT_NO_FATAL_FAILURE(LoadShippedLanguageFile(dispatcher));
    const TLangContainer& loaded = dispatcher.Container(DeviceTreeFormContainerName);
    const int checked =
        CheckTranslatedTexts(builtIn, loaded, {LEK_Caption, LEK_OtherString, LEK_String});
    EXPECT_EQ(checked, 31);
}

} // namespace
