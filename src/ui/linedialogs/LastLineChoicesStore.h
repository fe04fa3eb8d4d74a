#pragma once
// The add dialog's last choices in the settings file (section LocalLastSelect).

#include "ui/linedialogs/LineDialogModel.h"

class TIniFile;

inline constexpr const char* LastLineChoicesSection = "LocalLastSelect";

TLastLineChoices ReadLastLineChoices(const TIniFile& ini);
void WriteLastLineChoices(TIniFile& ini, const TLastLineChoices& last);
