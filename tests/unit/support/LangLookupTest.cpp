#include "support/LangContainer.h"
#include "support/LangDispatcher.h"
#include "support/LangFile.h"

#include <gtest/gtest.h>

namespace {

// A switch with three languages and one container holding built-in and loaded texts.
class LangLookup : public ::testing::Test {
protected:
    void SetUp() override {
        TLangContainer& c = FDispatcher.Container("TTestForm");
        c.SetBuiltIn(LEK_String, "hint_LineType", "Тип линии");
        c.SetBuiltIn(LEK_String, "only_builtin", "встроенный");
        c.SetBuiltIn(LEK_String, "replaced", "старый");
        c.SetBuiltIn(LEK_Hint, "btnOK", "подсказка");
        c.SetBuiltIn(LEK_String, "Ключ", "кириллица");

        auto data = ParseLangFile(R"(zonari-lang 1
language 1 "Русский"
language 2 "English"
language 3 "Deutsch"
[TTestForm]
string HINT_LINETYPE
  2 "Line type"
string replaced
  1 "новый"
  2 ""
string file_only_lang2
  2 "second only"
string file_empty
hint btnOK
  3 "Hinweis"
)");
        ASSERT_TRUE(data);
        FDispatcher.LoadAll(std::move(*data));
    }

    TLangDispatcher FDispatcher;
};

struct TLookupCase {
    const char* Key;
    int Language;
    const char* Expected;
};

TEST_F(LangLookup, FallsBackToLanguageOneThenEmpty) {
    const TLookupCase cases[] = {
        {"hint_lineType", 2, "Line type"},     // case of A-Z ignored both ways
        {"Hint_LineType", 1, "Тип линии"},     // built-in for language 1
        {"hint_linetype", 3, "Тип линии"},     // no text in language 3: language 1
        {"only_builtin", 2, "встроенный"},     // not in the file at all
        {"replaced", 1, "новый"},              // the file replaces the built-in text
        {"replaced", 2, "новый"},              // empty loaded text: language 1 (loaded)
        {"file_only_lang2", 2, "second only"}, //
        {"file_only_lang2", 1, ""},            // no language 1 text anywhere
        {"file_empty", 2, ""},                 // entry without texts
        {"no_such_key", 1, ""},                // unknown key: empty, no error
        {"no_such_key", 2, ""},                //
        {"hint_LineType ", 1, ""},             // blanks are part of the key
        {"ключ", 1, ""},                       // Cyrillic case is not folded
        {"Ключ", 1, "кириллица"},              //
    };
    const TLangContainer& c = *FDispatcher.FindContainer("TTestForm");
    for (const auto& tc : cases) {
        EXPECT_EQ(c.GetText(LEK_String, tc.Key, tc.Language), tc.Expected)
            << tc.Key << " in language " << tc.Language;
    }
}

TEST_F(LangLookup, KindsAreSeparate) {
    const TLangContainer& c = *FDispatcher.FindContainer("TTestForm");
    EXPECT_EQ(c.GetText(LEK_Hint, "BTNOK", 3), "Hinweis");
    EXPECT_EQ(c.GetText(LEK_Hint, "btnOK", 2), "подсказка");
    EXPECT_EQ(c.GetText(LEK_String, "btnOK", 3), "");
    EXPECT_EQ(c.GetText(LEK_Caption, "hint_LineType", 2), "");
}

TEST_F(LangLookup, ExactTextDoesNotFallBack) {
    const TLangContainer& c = *FDispatcher.FindContainer("TTestForm");
    EXPECT_EQ(c.GetExactText(LEK_String, "hint_linetype", 3), "");
    EXPECT_EQ(c.GetExactText(LEK_String, "hint_linetype", 2), "Line type");
    EXPECT_EQ(c.GetExactText(LEK_String, "only_builtin", 1), "встроенный");
}

TEST_F(LangLookup, ActiveLanguageStaysWhenNumberOutOfRange) {
    TLangContainer& c = FDispatcher.Container("TTestForm");
    EXPECT_EQ(FDispatcher.LanguageCount(), 3);
    EXPECT_EQ(FDispatcher.LanguageName(2), "English");
    EXPECT_TRUE(FDispatcher.SetActiveLanguage(2));
    EXPECT_EQ(c.GetTextOrDefault("hint_lineType"), "Line type");
    EXPECT_FALSE(FDispatcher.SetActiveLanguage(4));
    EXPECT_FALSE(FDispatcher.SetActiveLanguage(0));
    EXPECT_EQ(FDispatcher.ActiveLanguage(), 2);
    EXPECT_EQ(c.GetTextOrDefault("hint_lineType"), "Line type");
}

TEST_F(LangLookup, ContainerMadeAfterLoadReceivesItsTexts) {
    auto data = ParseLangFile("zonari-lang 1\nlanguage 1 \"Русский\"\nlanguage 2 \"English\"\n"
                              "[TLateForm]\ncaption TLateForm\n  2 \"Late window\"\n");
    ASSERT_TRUE(data);
    FDispatcher.LoadAll(std::move(*data));
    ASSERT_TRUE(FDispatcher.SetActiveLanguage(2));
    TLangContainer& late = FDispatcher.Container("TLateForm");
    late.SetBuiltIn(LEK_Caption, "TLateForm", "Позднее окно");
    EXPECT_EQ(late.Caption("TLateForm"), "Late window");
    // The new file has no TTestForm: its loaded texts are gone, built-ins remain.
    const TLangContainer& c = *FDispatcher.FindContainer("TTestForm");
    EXPECT_EQ(c.GetTextOrDefault("hint_lineType"), "Тип линии");
    EXPECT_EQ(c.GetTextOrDefault("replaced"), "старый");
}

TEST(LangDispatcher, LoadingFewerLanguagesReturnsToLanguageOne) {
    TLangDispatcher d;
    EXPECT_EQ(d.LanguageCount(), 1);
    EXPECT_EQ(d.LanguageName(1), "Русский");
    EXPECT_FALSE(d.SetActiveLanguage(2));
    auto two = ParseLangFile("zonari-lang 1\nlanguage 1 \"A\"\nlanguage 2 \"B\"\n");
    ASSERT_TRUE(two);
    d.LoadAll(std::move(*two));
    ASSERT_TRUE(d.SetActiveLanguage(2));
    auto one = ParseLangFile("zonari-lang 1\nlanguage 1 \"A\"\n");
    ASSERT_TRUE(one);
    d.LoadAll(std::move(*one));
    EXPECT_EQ(d.ActiveLanguage(), 1);
}

// A library catalogue with two built-in languages: its own English text counts as a
// text of language 2, and a file can still replace it.
TEST(LangDispatcher, BuiltInSecondLanguage) {
    TLangDispatcher d({"Русский", "English"});
    EXPECT_EQ(d.LanguageCount(), 2);
    TLangContainer& c = d.Container("TLibrary");
    c.SetBuiltIn(LEK_String, "CMRSS_1", "Последовательный порт");
    c.SetBuiltIn(LEK_String, "CMRSS_1", "Serial port", 2);
    c.SetBuiltIn(LEK_String, "CMRSS_2", "Только русский");
    ASSERT_TRUE(d.SetActiveLanguage(2));
    EXPECT_EQ(c.GetTextOrDefault("cmrss_1"), "Serial port");
    EXPECT_EQ(c.GetTextOrDefault("CMRSS_2"), "Только русский");
    EXPECT_EQ(c.GetText(LEK_String, "CMRSS_1", 1), "Последовательный порт");

    auto file = ParseLangFile("zonari-lang 1\nlanguage 1 \"Русский\"\n[TLibrary]\n"
                              "string CMRSS_1\n  1 \"Порт\"\n");
    ASSERT_TRUE(file);
    d.LoadAll(std::move(*file));
    EXPECT_EQ(d.LanguageCount(), 2);
    EXPECT_EQ(d.LanguageName(2), "English");
    EXPECT_EQ(d.ActiveLanguage(), 2);
    EXPECT_EQ(c.GetTextOrDefault("CMRSS_1"), "Serial port");
    EXPECT_EQ(c.GetText(LEK_String, "CMRSS_1", 1), "Порт");
}

} // namespace
