#include "support/IniSettings.h"

#include "common/ProgramFolders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace {

struct TOptionKey {
    const char* Key;
    const char* Default;
};

// The defaults stay texts, as they are held beside the key names.
constexpr std::array<TOptionKey, 6> OptionKeys{{
    {"SaveWindowState", "1"},
    {"SaveLastLineParam", "1"},
    {"ParamsAutoLoad", "0"},
    {"DevTypeUpd", "0"},
    {"ColorEnable", "0"},
    {"MultiLine", "0"},
}};

const TOptionKey& OptionKey(int index) {
    return OptionKeys.at(static_cast<std::size_t>(index));
}

} // namespace

TIniSettings::TIniSettings(std::string settingsFilePath) : FIni(std::move(settingsFilePath)) {}

TIniSettings& TIniSettings::GetInstance() {
    static TIniSettings instance(ProgramLayout().ConfigFolder + FileName);
    return instance;
}

bool TIniSettings::TextToBool(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true" || lower == "t" || text == "1";
}

bool TIniSettings::GetOption(int index) {
    const TOptionKey& option = OptionKey(index);
    const bool fallback = TextToBool(option.Default);
    std::error_code ec;
    if (!std::filesystem::exists(FIni.FileName(), ec)) {
        SetOption(index, fallback);
    }
    return FIni.ReadInteger(MainSection, option.Key, fallback ? 1 : 0) == 1;
}

void TIniSettings::SetOption(int index, bool value) {
    const TOptionKey& option = OptionKey(index);
    if (FDontSave) {
        return;
    }
    FIni.WriteString(MainSection, option.Key, value ? "1" : "0");
}

std::string TIniSettings::LinesInfo() const {
    return FIni.ReadString(MainSection, "LastLinesInfo", "");
}

void TIniSettings::SetLinesInfo(const std::string& path) {
    FIni.WriteString(MainSection, "LastLinesInfo", path);
}

std::string TIniSettings::StorageKeyText(std::string_view builtIn) const {
    return FIni.ReadString(KeysSection, "StorageKeyText", builtIn);
}

std::string TIniSettings::StateFileKeyText(std::string_view builtIn) const {
    return FIni.ReadString(KeysSection, "StateFileKeyText", builtIn);
}

void TIniSettings::ClearAllWindowState() {
    std::error_code ec;
    if (std::filesystem::exists(FIni.FileName(), ec) && FIni.SectionExists("FromState")) {
        FIni.EraseSection("FromState");
    }
}
