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

// What a comparison of two visits counts as a change of a row or of the line quality: a
// step larger than these. Dustiness in points of its per cent, resistance and ADC in per
// cent of the earlier value (their units differ between devices), voltage in volts; the
// shares of misses and checksum errors in points of their per cent, the mean answer
// latency in milliseconds. A detector gains a few points of dust in a quarter; a loop's
// resistance or ADC moving by a tenth or a supply by half a volt is worth a look. The
// shares move by the step of the report's own limits (MissRatioLimit): a report run polls
// a device a few dozen times, so that one stray loss alone moves its share by two or three
// points.
inline constexpr const char* CompareDustinessKey = "CompareDustiness";
inline constexpr const char* CompareResistanceKey = "CompareResistance";
inline constexpr const char* CompareAdcKey = "CompareAdc";
inline constexpr const char* CompareVoltageKey = "CompareVoltage";
inline constexpr const char* CompareMissRatioKey = "CompareMissRatio";
inline constexpr const char* CompareCrcRatioKey = "CompareCrcRatio";
inline constexpr const char* CompareLatencyKey = "CompareLatency";

struct TCompareThresholds {
    double Dustiness = 5.0;
    double ResistancePercent = 10.0;
    double AdcPercent = 10.0;
    double Voltage = 0.5;
    double MissPercent = 5.0;
    double CrcPercent = 5.0;
    double LatencyMs = 50.0;
};

// The thresholds from the settings file; each one's default when its key is missing or is
// no number from 0 to 1000000.
TCompareThresholds ReadCompareThresholds(const std::string& settingsFilePath);
