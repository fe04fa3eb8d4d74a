#pragma once
// The language switch: the language file name, the number and names of the languages,
// the active language number, and the containers that follow it. Containers are made on
// first use and live as long as the switch; the texts of a loaded file reach a container
// whether it exists before the load or is made after it.

#include "support/LangContainer.h"
#include "support/LangFile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TLangDispatcher {
public:
    // Without a file the languages are the built-in ones: "Русский" alone unless named.
    explicit TLangDispatcher(std::vector<std::string> builtInLanguages = {});
    TLangDispatcher(const TLangDispatcher&) = delete;
    TLangDispatcher& operator=(const TLangDispatcher&) = delete;

    // The container of that name (a window class name, or "TLangDataModule").
    TLangContainer& Container(const std::string& name);
    const TLangContainer* FindContainer(const std::string& name) const;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }

    int LanguageCount() const { return static_cast<int>(FLanguages.size()); }
    // Name of language n (from 1); empty outside the range.
    std::string LanguageName(int language) const;
    int ActiveLanguage() const { return FActiveLanguage; }
    // Accepts 1 .. LanguageCount(); any other number keeps the current language.
    bool SetActiveLanguage(int language);

    // Loads every container's translations from FileName(). A file that cannot be read
    // or parsed changes nothing and gives false.
    bool LoadAllFromFile(std::string* error = nullptr);
    // Takes parsed file data: language names and the loaded texts of every container.
    // Built-in languages beyond the file's keep their names.
    void LoadAll(TLangFileData data);

private:
    std::string FFileName;
    std::vector<std::string> FBuiltInLanguages;
    std::vector<std::string> FLanguages;
    int FActiveLanguage = 1;
    std::map<std::string, std::unique_ptr<TLangContainer>> FContainers;
    TLangFileData FLoadedData;
};
