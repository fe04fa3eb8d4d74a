#pragma once
// TCatalogueText: a name the program words itself, kept as the way to word it rather than
// the words: a string key of the main language module, a device type or an element type.
// Text() looks it up in the active language each time, so a language switch reaches every
// name already made at once. A name the program does not word itself (given by a hub, by a
// description without a key) is kept as given.

#include <cstdint>
#include <string>

class TCatalogueText {
public:
    TCatalogueText() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a plain text is a name as given.
    TCatalogueText(std::string given) : FText(std::move(given)) {}
    // NOLINTNEXTLINE(google-explicit-constructor)
    TCatalogueText(const char* given) : FText(given) {}
    static TCatalogueText Key(std::string key);
    static TCatalogueText DeviceType(int type);
    static TCatalogueText ElementType(std::int16_t type);

    // The words in the active language (the given text for a name as given).
    std::string Text() const;
    bool Given() const { return FKind == CT_Given; }

private:
    enum EKind : std::uint8_t { CT_Given, CT_Key, CT_DeviceType, CT_ElementType };
    EKind FKind = CT_Given;
    int FType = 0;
    std::string FText; // the given text or the key
};
