#include "support/LangEntries.h"

#include <algorithm>

namespace {

constexpr std::array<std::string_view, LangEntryKindCount> KindWords = {
    "caption", "hint", "font", "items", "dialog", "string", "other", "charset",
};

char FoldKeyChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The folded form of a key, in a buffer of its own for the usual short keys.
class TFoldedKey {
public:
    explicit TFoldedKey(std::string_view key) {
        if (key.size() <= FShort.size()) {
            std::transform(key.begin(), key.end(), FShort.begin(), FoldKeyChar);
            FView = std::string_view(FShort.data(), key.size());
        } else {
            FLong = FoldLangKey(key);
            FView = FLong;
        }
    }
    std::string_view View() const { return FView; }

private:
    std::array<char, 128> FShort;
    std::string FLong;
    std::string_view FView;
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
        c = FoldKeyChar(c);
    }
    return folded;
}

bool LangKeysEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FoldLangKey(a) == FoldLangKey(b);
}

TLangTexts& TLangEntries::Entry(ELangEntryKind kind, std::string_view key) {
    auto& entries = FEntries[kind];
    if (const auto found = entries.find(TFoldedKey(key).View()); found != entries.end()) {
        return found->second;
    }
    const auto added = entries.emplace(FoldLangKey(key), TLangTexts{}).first;
    added->second.Key = std::string(key);
    return added->second;
}

const TLangTexts* TLangEntries::Find(ELangEntryKind kind, std::string_view key) const {
    const auto& entries = FEntries[kind];
    const auto it = entries.find(TFoldedKey(key).View());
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
