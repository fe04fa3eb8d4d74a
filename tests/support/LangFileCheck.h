#pragma once
// The check that a window's built-in texts are translated in the shipped language file:
// each built-in text has its English text there, and the file's Russian text is the
// built-in one.

#include "support/DataPaths.h"
#include "support/LangContainer.h"
#include "support/LangDispatcher.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

// The shipped language file: data/lang/zonari.sib of the source tree.
inline std::string ShippedLanguageFile() {
    return (SourceFolder() / "data" / "lang" / "zonari.sib").string();
}

// Loads the shipped language file into `dispatcher`; call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void LoadShippedLanguageFile(TLangDispatcher& dispatcher) {
    dispatcher.SetFileName(ShippedLanguageFile());
    std::string error;
    ASSERT_TRUE(dispatcher.LoadAllFromFile(&error)) << error;
}

// Expects every built-in text of `builtIn` of the given kinds to have an English text
// (language 2) in `loaded`, and the Russian text (language 1) there to be the built-in one.
// Returns how many texts were checked, for the caller to compare with the number it knows.
inline int CheckTranslatedTexts(const TLangContainer& builtIn, const TLangContainer& loaded,
                                std::initializer_list<ELangEntryKind> kinds) {
    int checked = 0;
    for (ELangEntryKind kind : kinds) {
        for (const auto& [folded, texts] : builtIn.BuiltIn().Entries(kind)) {
            EXPECT_FALSE(loaded.GetExactText(kind, texts.Key, 2).empty()) << texts.Key;
            EXPECT_EQ(loaded.GetExactText(kind, texts.Key, 1), texts.Texts.at(0)) << texts.Key;
            ++checked;
        }
    }
    return checked;
}

// The built-in texts that a window's container function gives, checked as above against
// the window's container of the shipped language file. Returns how many were checked.
inline int CheckShippedTranslations(TLangContainer& (*lang)(TLangDispatcher&),
                                    std::initializer_list<ELangEntryKind> kinds) {
    TLangDispatcher plain;
    const TLangContainer& builtIn = lang(plain);
    TLangDispatcher shipped;
    shipped.SetFileName(ShippedLanguageFile());
    std::string error;
    if (!shipped.LoadAllFromFile(&error)) {
        ADD_FAILURE() << error;
        return 0;
    }
    return CheckTranslatedTexts(builtIn, shipped.Container(builtIn.Name()), kinds);
}
