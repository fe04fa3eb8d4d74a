#include "support/LangDispatcher.h"

namespace {

// The built-in texts are Russian; without a file that is the only language.
const char* const DefaultLanguageName = "Русский";

} // namespace

TLangDispatcher::TLangDispatcher(std::vector<std::string> builtInLanguages)
    : FBuiltInLanguages(std::move(builtInLanguages)) {
    if (FBuiltInLanguages.empty()) {
        FBuiltInLanguages.emplace_back(DefaultLanguageName);
    }
    FLanguages = FBuiltInLanguages;
}

TLangContainer& TLangDispatcher::Container(const std::string& name) {
    auto it = FContainers.find(name);
    if (it == FContainers.end()) {
        auto container = std::make_unique<TLangContainer>(name, this);
        if (const TLangEntries* loaded = FLoadedData.FindContainer(name)) {
            container->SetLoaded(*loaded);
        }
        it = FContainers.emplace(name, std::move(container)).first;
    }
    return *it->second;
}

const TLangContainer* TLangDispatcher::FindContainer(const std::string& name) const {
    auto it = FContainers.find(name);
    return it == FContainers.end() ? nullptr : it->second.get();
}

std::string TLangDispatcher::LanguageName(int language) const {
    if (language < 1 || language > LanguageCount()) {
        return {};
    }
    return FLanguages[static_cast<std::size_t>(language - 1)];
}

bool TLangDispatcher::SetActiveLanguage(int language) {
    if (language < 1 || language > LanguageCount()) {
        return false;
    }
    FActiveLanguage = language;
    return true;
}

bool TLangDispatcher::LoadAllFromFile(std::string* error) {
    auto data = LoadLangFile(FFileName, error);
    if (!data) {
        return false;
    }
    LoadAll(std::move(*data));
    return true;
}

void TLangDispatcher::LoadAll(TLangFileData data) {
    FLoadedData = std::move(data);
    FLanguages = FLoadedData.Languages;
    for (std::size_t i = FLanguages.size(); i < FBuiltInLanguages.size(); ++i) {
        FLanguages.push_back(FBuiltInLanguages[i]);
    }
    if (FActiveLanguage > LanguageCount()) {
        FActiveLanguage = 1;
    }
    for (auto& [name, container] : FContainers) {
        if (const TLangEntries* loaded = FLoadedData.FindContainer(name)) {
            container->SetLoaded(*loaded);
        } else {
            container->ClearLoaded();
        }
    }
}
