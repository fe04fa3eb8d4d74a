#include "report/ReportSettings.h"

#include "common/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double ReadDustinessLimit(const std::string& settingsFilePath) {
    std::string text = TIniFile(settingsFilePath).ReadString(ReportSection, DustinessLimitKey, "");
    std::replace(text.begin(), text.end(), ',', '.');
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (end != begin && *end == ' ') {
        ++end;
    }
    if (end == begin || *end != '\0' || !std::isfinite(value) || value < 0 || value > 100) {
        return DefaultDustinessLimit;
    }
    return value;
}
