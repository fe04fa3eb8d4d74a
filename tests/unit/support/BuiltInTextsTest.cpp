#include "support/BuiltInTexts.h"

#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFile.h"

#include <gtest/gtest.h>

namespace {

const TBuiltInText Table[] = {
    {LEK_Caption, "TTestForm", "Окно"},
    {LEK_Hint, "btnOK", "подсказка"},
    {LEK_String, "only_builtin", "встроенный"},
};

// A language file read before the window is first made names the window's caption but not
// every key: the keys it leaves out still show their built-in text.
TEST(BuiltInTexts, ReachAContainerALanguageFileFilledFirst) {
    TLangDispatcher languages;
    auto data = ParseLangFile(R"(zonari-lang 1
language 1 "Русский"
language 2 "English"
[TTestForm]
caption TTestForm
  1 "Окно"
  2 "Window"
)");
    ASSERT_TRUE(data);
    languages.LoadAll(std::move(*data));
    ASSERT_TRUE(languages.SetActiveLanguage(2));

    const TLangContainer& texts = ContainerWithBuiltIns(languages, "TTestForm", Table);
    EXPECT_EQ(texts.Caption("TTestForm"), "Window");
    EXPECT_EQ(texts.Hint("btnOK"), "подсказка");
    EXPECT_EQ(texts.GetTextOrDefault("only_builtin"), "встроенный");
}

// The table is set once: a second request finds the container as the first one left it.
TEST(BuiltInTexts, AreSetOnce) {
    TLangDispatcher languages;
    TLangContainer& first = ContainerWithBuiltIns(languages, "TTestForm", Table);
    first.SetBuiltIn(LEK_String, "only_builtin", "изменён");
    const TBuiltInText other[] = {{LEK_String, "only_builtin", "другой"}};
    TLangContainer& second = ContainerWithBuiltIns(languages, "TTestForm", other);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.GetTextOrDefault("only_builtin"), "изменён");
    EXPECT_EQ(second.Caption("TTestForm"), "Окно");
}

} // namespace
