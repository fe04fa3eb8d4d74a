#include "support/LangContainer.h"

#include "support/LangDispatcher.h"

TLangContainer::TLangContainer(std::string name, const TLangDispatcher* dispatcher)
    : FName(std::move(name)), FDispatcher(dispatcher) {}

void TLangContainer::SetBuiltIn(ELangEntryKind kind, std::string_view key, std::string text,
                                int language) {
    FBuiltIn.SetText(kind, key, language, std::move(text));
}

bool TLangContainer::Contains(ELangEntryKind kind, std::string_view key) const {
    return FLoaded.Contains(kind, key) || FBuiltIn.Contains(kind, key);
}

std::string TLangContainer::GetExactText(ELangEntryKind kind, std::string_view key,
                                         int language) const {
    std::string text = FLoaded.Text(kind, key, language);
    if (text.empty()) {
        text = FBuiltIn.Text(kind, key, language);
    }
    return text;
}

std::string TLangContainer::GetText(ELangEntryKind kind, std::string_view key, int language) const {
    std::string text = GetExactText(kind, key, language);
    if (text.empty() && language != 1) {
        text = GetExactText(kind, key, 1);
    }
    return text;
}

int TLangContainer::ActiveLanguage() const {
    return FDispatcher != nullptr ? FDispatcher->ActiveLanguage() : 1;
}
