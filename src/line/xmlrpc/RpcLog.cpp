/*
 * Formats and appends the line-service log lines. Line puts the local time of day and its
 * milliseconds before the message. Write stamps a message with the current time and hands it to
 * the log file. Interval renders a duration in the same seconds-and-milliseconds form.
 */
#include "line/xmlrpc/RpcLog.h"

#include "common/LogFile.h"

#include <cstdio>
#include <ctime>

namespace RpcLog {

std::string Line(std::chrono::system_clock::time_point at, const std::string& message) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    char text[64];
    // At 14:05:09.123 the prefix is "14:05:09  S, mS::9:123  ", with the seconds of the minute
    // printed twice.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d  S, mS::%d:%d  ", local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_sec, static_cast<int>(ms));
    return text + message;
}

void Write(const std::string& message) {
    TLogFile::RsessSaveToFile(FileName, Line(std::chrono::system_clock::now(), message));
}

std::string Interval(std::chrono::system_clock::duration interval) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(interval).count();
    return " S, mS::" + std::to_string(ms / 1000) + ":" + std::to_string(ms % 1000);
}

} // namespace RpcLog
