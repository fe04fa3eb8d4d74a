#include "support/LangEntries.h"

namespace {

constexpr std::array<std::string_view, LangEntryKindCount> KindWords = {
    "caption", "hint", "font", "items", "dialog", "string", "other", "charset",
};

} // namespace

std::string_view LangEntryKindWord(ELangEntryKind kind) {
    return KindWords.at(static_cast<std::size_t>(kind));
}

std::optional<ELangEntryKind> LangEntryKindFromWord(std::string_view word) {
    for (std::size_t i = 0; i < KindWords.size(); ++i) {
        if (KindWords[i] == word) {
            return static_cast<ELangEntryKind>(i);
        }
    }
    return std::nullopt;
}

std::string FoldLangKey(std::string_view key) {
    std::string folded(key);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

bool LangKeysEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FoldLangKey(a) == FoldLangKey(b);
}

TLangTexts& TLangEntries::Entry(ELangEntryKind kind, std::string_view key) {
    auto& entries = FEntries[kind];
    auto [it, inserted] = entries.try_emplace(FoldLangKey(key));
    if (inserted) {
        it->second.Key = std::string(key);
    }
    return it->second;
}

const TLangTexts* TLangEntries::Find(ELangEntryKind kind, std::string_view key) const {
    const auto& entries = FEntries[kind];
    auto it = entries.find(FoldLangKey(key));
    return it == entries.end() ? nullptr : &it->second;
}

void TLangEntries::SetText(ELangEntryKind kind, std::string_view key, int language,
                           std::string text) {
    if (language < 1) {
        return;
    }
    auto& texts = Entry(kind, key).Texts;
    const auto index = static_cast<std::size_t>(language - 1);
    if (texts.size() <= index) {
        texts.resize(index + 1);
    }
    texts[index] = std::move(text);
}

std::string TLangEntries::Text(ELangEntryKind kind, std::string_view key, int language) const {
    const TLangTexts* entry = Find(kind, key);
    if (entry == nullptr || language < 1) {
        return {};
    }
    const auto index = static_cast<std::size_t>(language - 1);
    return index < entry->Texts.size() ? entry->Texts[index] : std::string();
}

bool TLangEntries::Empty() const {
    for (const auto& entries : FEntries) {
        if (!entries.empty()) {
            return false;
        }
    }
    return true;
}

void TLangEntries::Clear() {
    for (auto& entries : FEntries) {
        entries.clear();
    }
}
