#include "ui/zones/DeviceTreeFormTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

// Every built-in text of the zone selection window has its English text in the shipped
// language file, and the file's Russian text is the built-in one.
TEST(DeviceTreeFormTexts, TheLanguageFileTranslatesEveryText) {
    EXPECT_EQ(
        CheckShippedTranslations(DeviceTreeFormLang, {LEK_Caption, LEK_OtherString, LEK_String}),
        31);
}

} // namespace
