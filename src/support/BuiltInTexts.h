#pragma once
// A window's built-in (language 1) texts as a table of kind, key and text, and the
// catalogue container that holds them: each window keeps only its table.

#include "support/LangEntries.h"

#include <span>
#include <string>

class TLangContainer;
class TLangDispatcher;

struct TBuiltInText {
    ELangEntryKind Kind;
    const char* Key;
    const char* Text;
};

// Sets every text of the table as a built-in text of the container.
void AddBuiltIns(TLangContainer& container, std::span<const TBuiltInText> texts);

// The container `name` of `languages`; the table becomes its built-in texts when it has none
// yet, whether or not a language file has already given it texts.
TLangContainer& ContainerWithBuiltIns(TLangDispatcher& languages, const std::string& name,
                                      std::span<const TBuiltInText> texts);
