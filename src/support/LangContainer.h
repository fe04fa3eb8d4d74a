#pragma once
// One catalogue container: the texts of one window (named after its class, e.g.
// "TMainForm") or of the main language module ("TLangDataModule"). It holds two layers:
// the built-in texts of the code (language 1, Russian; a library catalogue may build in
// more languages) and the texts loaded from the language file. A loaded text wins over a
// built-in one; an empty or missing text falls back to language 1.

#include "support/LangEntries.h"

#include <cstdint>
#include <string>
#include <string_view>

class TLangDispatcher;

class TLangContainer {
public:
    // A container follows the dispatcher's active language; without one it shows language 1.
    explicit TLangContainer(std::string name, const TLangDispatcher* dispatcher = nullptr);

    const std::string& Name() const { return FName; }

    // Built-in text of a key, in language 1 unless another is named.
    void SetBuiltIn(ELangEntryKind kind, std::string_view key, std::string text, int language = 1);
    const TLangEntries& BuiltIn() const { return FBuiltIn; }

    // Texts from a language file; replaces whatever was loaded before.
    void SetLoaded(TLangEntries loaded);
    void ClearLoaded();
    const TLangEntries& Loaded() const { return FLoaded; }

    bool Contains(ELangEntryKind kind, std::string_view key) const;

    // The text of the key for the language; when that is empty, the language 1 text
    // (loaded, else built in); empty for an unknown key.
    std::string GetText(ELangEntryKind kind, std::string_view key, int language) const;
    // The text of exactly that language, without falling back to language 1: the loaded
    // text, else the built-in one.
    std::string GetExactText(ELangEntryKind kind, std::string_view key, int language) const;

    int ActiveLanguage() const;
    // Changes whenever a text is set or the loaded texts change, and differs between any
    // two containers of the process: with the active language it tells whether texts looked
    // up before may still stand.
    std::uint64_t Revision() const { return FRevision; }
    // Lookups in the active language.
    std::string Text(ELangEntryKind kind, std::string_view key) const {
        return GetText(kind, key, ActiveLanguage());
    }
    std::string GetTextOrDefault(std::string_view key) const { return Text(LEK_String, key); }
    std::string Caption(std::string_view control) const { return Text(LEK_Caption, control); }
    std::string Hint(std::string_view control) const { return Text(LEK_Hint, control); }

private:
    std::string FName;
    const TLangDispatcher* FDispatcher;
    TLangEntries FBuiltIn;
    TLangEntries FLoaded;
    std::uint64_t FRevision;
};
