#include "support/LangContainer.h"

#include "support/LangDispatcher.h"

#include <atomic>

namespace {

std::uint64_t NextRevision() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

TLangContainer::TLangContainer(std::string name, const TLangDispatcher* dispatcher)
    : FName(std::move(name)), FDispatcher(dispatcher), FRevision(NextRevision()) {}

void TLangContainer::SetBuiltIn(ELangEntryKind kind, std::string_view key, std::string text,
                                int language) {
    FBuiltIn.SetText(kind, key, language, std::move(text));
    FRevision = NextRevision();
}

void TLangContainer::SetLoaded(TLangEntries loaded) {
    FLoaded = std::move(loaded);
    FRevision = NextRevision();
}

void TLangContainer::ClearLoaded() {
    FLoaded.Clear();
    FRevision = NextRevision();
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
