/*
 * Maps a catalogue language number to a manual file name and picks the manual path to open. Every
 * case without a manual file of its own falls back to the Russian path.
 */
#include "ui/main/ManualFile.h"

#include <filesystem>

namespace {

// The Russian manual's name; the language files add a suffix before the extension.
constexpr const char* RussianManual = "zonari-manual.pdf";
constexpr const char* EnglishManual = "zonari-manual-en.pdf";
constexpr int RussianLanguage = 1;
constexpr int EnglishLanguage = 2;

} // namespace

std::string ManualFileNameFor(int language) {
    switch (language) {
    case RussianLanguage:
        return RussianManual;
    case EnglishLanguage:
        return EnglishManual;
    default:
        return {};
    }
}

std::string ChooseManualPath(const std::string& russianManualPath, int language,
                             const std::function<bool(const std::string&)>& fileExists) {
    const std::string name = ManualFileNameFor(language);
    // Language 1, and any number other than 2 (whose name is empty), return the given path without
    // calling fileExists.
    if (name.empty() || language == RussianLanguage) {
        return russianManualPath;
    }
    // For example, language 2 with "/doc/a.pdf" checks "/doc/" plus EnglishManual. An empty
    // fileExists counts as not found.
    const std::filesystem::path own = std::filesystem::path(russianManualPath).parent_path() / name;
    if (fileExists && fileExists(own.string())) {
        return own.string();
    }
    return russianManualPath;
}
