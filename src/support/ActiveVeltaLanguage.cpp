#include "support/ActiveVeltaLanguage.h"

#include "common/ConfigFile.h"
#include "common/ProgramFolders.h"

int TActiveVeltaLanguage::FActiveLanguage = 1;
std::string TActiveVeltaLanguage::FLanguageCode = "RUS";

void TActiveVeltaLanguage::SetActiveLanguage(int number) {
    FActiveLanguage = number;
    FLanguageCode = number == 2 ? "ENG" : "RUS";
}

void TActiveVeltaLanguage::ReadFromConfig(const CVeltaConfig& config) {
    SetActiveLanguage(config.ActiveLanguage());
}

void TActiveVeltaLanguage::ReadFromCommonConfig() {
    ReadFromConfig(TProgramFolders::Instance().Config());
}
