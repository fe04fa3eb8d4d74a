/*
 * Reads the numbers of the [Report] section, each key on its own through a fresh TIniFile. A value
 * that is missing, malformed or out of range falls back to its default.
 */
#include "report/ReportSettings.h"

#include "common/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A number of [Report]; the default when it is missing or out of low..high.
double ReadNumber(const std::string& settingsFilePath, const char* key, double fallback,
                  double high) {
    // A missing key reads as empty text, which strtod cannot parse, so the default is returned.
    std::string text = TIniFile(settingsFilePath).ReadString(ReportSection, key, "");
    std::replace(text.begin(), text.end(), ',', '.');
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // Trailing spaces are allowed, but any other trailing text rejects the value: "7,5 " reads as
    // 7.5, while "7.5%" falls back to the default.
    while (end != begin && *end == ' ') {
        ++end;
    }
    // A value below zero or above high is refused as a whole, not clamped to the range.
    if (end == begin || *end != '\0' || !std::isfinite(value) || value < 0 || value > high) {
        return fallback;
    }
    return value;
}

double ReadPercent(const std::string& settingsFilePath, const char* key, double fallback) {
    return ReadNumber(settingsFilePath, key, fallback, 100);
}

} // namespace

double ReadDustinessLimit(const std::string& settingsFilePath) {
    return ReadPercent(settingsFilePath, DustinessLimitKey, DefaultDustinessLimit);
}

TQualityLimits ReadQualityLimits(const std::string& settingsFilePath) {
    return {ReadPercent(settingsFilePath, MissRatioLimitKey, DefaultMissRatioLimit),
            ReadPercent(settingsFilePath, CrcErrorRatioLimitKey, DefaultCrcErrorRatioLimit)};
}

TCompareThresholds ReadCompareThresholds(const std::string& settingsFilePath) {
    // The comparison thresholds accept up to one million instead of 100, since resistance and ADC
    // steps are per cent of an earlier value and latency is in milliseconds.
    constexpr double high = 1000000;
    // A default-constructed TCompareThresholds supplies each key's fallback, so the defaults are
    // written only in the struct.
    const TCompareThresholds d;
    TCompareThresholds t;
    t.Dustiness = ReadNumber(settingsFilePath, CompareDustinessKey, d.Dustiness, high);
    t.ResistancePercent =
        ReadNumber(settingsFilePath, CompareResistanceKey, d.ResistancePercent, high);
    t.AdcPercent = ReadNumber(settingsFilePath, CompareAdcKey, d.AdcPercent, high);
    t.Voltage = ReadNumber(settingsFilePath, CompareVoltageKey, d.Voltage, high);
    t.MissPercent = ReadNumber(settingsFilePath, CompareMissRatioKey, d.MissPercent, high);
    t.CrcPercent = ReadNumber(settingsFilePath, CompareCrcRatioKey, d.CrcPercent, high);
    t.LatencyMs = ReadNumber(settingsFilePath, CompareLatencyKey, d.LatencyMs, high);
    return t;
}
