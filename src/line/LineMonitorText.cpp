#include "line/LineMonitorText.h"

#include <cstdio>
#include <ctime>

std::string LocalIsoTime(std::int64_t wallUs) {
    std::int64_t seconds = wallUs / 1000000;
    std::int64_t micro = wallUs % 1000000;
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(micro));
    return text;
}

std::string FrameLine(const TMonitorFrame& frame, const TDecodedFrame& decoded) {
    std::string line = LocalIsoTime(frame.WallUs);
    char part[64];
    std::snprintf(part, sizeof part, " %s %3u ", frame.Dir == FD_TX ? "tx" : "rx", decoded.Address);
    line += part;
    if (decoded.Scrambled) {
        line += "scrambled";
    } else if (decoded.Code < 0) {
        line += "short";
    } else {
        std::snprintf(part, sizeof part, "%3d %-22s", decoded.Code,
                      decoded.Name.empty() ? "?" : std::string(decoded.Name).c_str());
        line += part;
    }
    for (std::uint8_t b : decoded.Data) {
        std::snprintf(part, sizeof part, " %02X", b);
        line += part;
    }
    line += decoded.CrcOk ? "  crc ok" : "  crc bad";
    if (frame.Dir == FD_RX && frame.LatencyUs >= 0) {
        line += "  latency " + std::to_string(frame.LatencyUs) + " us";
    }
    return line;
}
