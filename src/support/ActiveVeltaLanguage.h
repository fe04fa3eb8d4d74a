#pragma once
// The process-wide active language number (default 1) and its three-letter code
// ("RUS", or "ENG" for language 2). Set once at start, before any window or language
// module is made; read-only afterwards.

#include <string>

class CVeltaConfig;

class TActiveVeltaLanguage {
public:
    static int GetActiveLanguage() { return FActiveLanguage; }
    static const std::string& GetLanguageCode() { return FLanguageCode; }
    // Sets the number; the code becomes "ENG" for 2 and "RUS" for any other number.
    static void SetActiveLanguage(int number);
    // Takes the number from the common configuration file ([Language] ActiveLanguage;
    // 1 when the file or key is missing or not an integer).
    static void ReadFromConfig(const CVeltaConfig& config);
    // The same from the process's common configuration file (program folders).
    static void ReadFromCommonConfig();

private:
    static int FActiveLanguage;
    static std::string FLanguageCode;
};
