#pragma once
// The report's settings in the settings file: section [Report].

#include <string>

inline constexpr const char* ReportSection = "Report";
inline constexpr const char* DustinessLimitKey = "DustinessLimit";
// A detector reads its dustiness in per cent; above this it is due for cleaning.
inline constexpr double DefaultDustinessLimit = 70.0;

// The limit from the settings file; the default when the key is missing or is no
// number from 0 to 100.
double ReadDustinessLimit(const std::string& settingsFilePath);
