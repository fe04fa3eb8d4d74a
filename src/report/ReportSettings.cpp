#include "report/ReportSettings.h"

#include "common/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A per-cent value of [Report]; the default when it is missing or out of 0..100.
double ReadPercent(const std::string& settingsFilePath, const char* key, double fallback) {
    std::string text = TIniFile(settingsFilePath).ReadString(ReportSection, key, "");
    std::replace(text.begin(), text.end(), ',', '.');
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (end != begin && *end == ' ') {
        ++end;
    }
    if (end == begin || *end != '\0' || !std::isfinite(value) || value < 0 || value > 100) {
        return fallback;
    }
    return value;
}

} // namespace

double ReadDustinessLimit(const std::string& settingsFilePath) {
    return ReadPercent(settingsFilePath, DustinessLimitKey, DefaultDustinessLimit);
}

TQualityLimits ReadQualityLimits(const std::string& settingsFilePath) {
    return {ReadPercent(settingsFilePath, MissRatioLimitKey, DefaultMissRatioLimit),
            ReadPercent(settingsFilePath, CrcErrorRatioLimitKey, DefaultCrcErrorRatioLimit)};
}
