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

// A device whose share of requests left without an answer, or answered with a wrong
// checksum, is above these limits (per cent) is named in the summary. A sound RS-485 line
// loses well under one frame in a hundred; one in twenty points at wiring, termination or
// noise that already delays the device's events, while a single stray loss in a short
// report run stays below it.
inline constexpr const char* MissRatioLimitKey = "MissRatioLimit";
inline constexpr const char* CrcErrorRatioLimitKey = "CrcErrorRatioLimit";
inline constexpr double DefaultMissRatioLimit = 5.0;
inline constexpr double DefaultCrcErrorRatioLimit = 5.0;

struct TQualityLimits {
    double MissPercent = DefaultMissRatioLimit;
    double CrcErrorPercent = DefaultCrcErrorRatioLimit;
};

// The limits from the settings file; each one's default when its key is missing or is no
// number from 0 to 100.
TQualityLimits ReadQualityLimits(const std::string& settingsFilePath);
