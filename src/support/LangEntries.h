#pragma once
// The keyed texts of one catalogue container: per entry kind, per key, one text per
// language (language 1 first). Keys are compared without regard to the case of the
// ASCII letters A to Z only; every other character, Cyrillic included, must match exactly.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum ELangEntryKind {
    LEK_Caption,       // control caption, menu item, button text (the window by its class name)
    LEK_Hint,          // control tool tip
    LEK_Font,          // font face name of a control
    LEK_MultiLine,     // items of a list control ("control.property"), one text per line
    LEK_DialogCaption, // titles and button texts of the standard message boxes
    LEK_String,        // a message or label the code asks for by key
    LEK_OtherString,   // any other text property ("control.property")
    LEK_Charset,       // character set of a control's font
};
inline constexpr std::size_t LangEntryKindCount = 8;

// The word that names a kind in a language file, and back.
std::string_view LangEntryKindWord(ELangEntryKind kind);
std::optional<ELangEntryKind> LangEntryKindFromWord(std::string_view word);

// The key with A..Z turned into a..z, the form keys are stored and compared in.
std::string FoldLangKey(std::string_view key);
bool LangKeysEqual(std::string_view a, std::string_view b);

struct TLangTexts {
    std::string Key;                // as first written
    std::vector<std::string> Texts; // Texts[0] is language 1; missing or empty means none
};

class TLangEntries {
public:
    // The entry of the key, created when missing (keeping the first spelling of the key).
    TLangTexts& Entry(ELangEntryKind kind, std::string_view key);
    const TLangTexts* Find(ELangEntryKind kind, std::string_view key) const;
    bool Contains(ELangEntryKind kind, std::string_view key) const {
        return Find(kind, key) != nullptr;
    }
    // Sets the text of one language (numbered from 1).
    void SetText(ELangEntryKind kind, std::string_view key, int language, std::string text);
    // The text of exactly that language, empty when there is none.
    std::string Text(ELangEntryKind kind, std::string_view key, int language) const;

    // Entries of one kind, ordered by folded key.
    // By folded key; looked up by a folded view, without a string made for it.
    using TKindEntries = std::map<std::string, TLangTexts, std::less<>>;

    const TKindEntries& Entries(ELangEntryKind kind) const { return FEntries[kind]; }
    bool Empty() const;
    void Clear();

private:
    std::array<TKindEntries, LangEntryKindCount> FEntries;
};
