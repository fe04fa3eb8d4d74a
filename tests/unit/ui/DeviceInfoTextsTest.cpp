#include "ui/deviceinfo/DeviceInfoTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFileCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceInfoTexts, BuiltInRussian) {
    EXPECT_EQ(DeviceInfoColumnCaption(0), "");
    EXPECT_EQ(DeviceInfoColumnCaption(1), "Адрес");
    EXPECT_EQ(DeviceInfoColumnCaption(5), "Версия конфигурации (минимальная)");
    EXPECT_EQ(DeviceInfoColumnCaption(DeviceInfoFirstQualityColumn), "Опросы");
    EXPECT_EQ(DeviceInfoColumnCaption(12), "Потерян, раз");
    EXPECT_EQ(DeviceInfoColumnCaption(DeviceInfoColumnCount), "");
    EXPECT_EQ(DeviceInfoNoValueText(), "<НЕТ ЗНАЧЕНИЯ>");
    EXPECT_FALSE(DeviceInfoTitle().empty());
}

// Every built-in text of the window has its English text in the shipped language file, and
// the file's Russian text is the built-in one.
TEST(DeviceInfoTexts, TheLanguageFileTranslatesEveryText) {
    TLangDispatcher dispatcher;
    ASSERT_NO_FATAL_FAILURE(LoadShippedLanguageFile(dispatcher));
    const TLangContainer& loaded = dispatcher.Container(DeviceInfoContainerName);
    const TLangContainer& builtIn = DeviceInfoLang();
    const int checked = CheckTranslatedTexts(builtIn, loaded, {LEK_Caption, LEK_String});
    EXPECT_EQ(checked, 15);
}

} // namespace
