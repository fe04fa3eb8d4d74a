#include "core/EventLog.h"

#include "common/LogFile.h"

std::string EventRawText(const TStringBytes& raw) {
    std::string text;
    for (std::size_t i = 1; i <= raw.Size(); ++i) {
        if (i > 1) {
            text += '-';
        }
        text += std::to_string(raw[i]);
    }
    return text;
}

std::string EventLine(const std::string& path, TDateTime datetime, const std::string& description) {
    return "[" + path + "] " + DateTimeToText(datetime) + ": " + description;
}

std::string EventLogFileName(TDateTime day) {
    return "Event_" + DateToFileStamp(day) + ".log";
}

bool WriteEventLog(const std::string& path, TDateTime datetime, const std::string& description,
                   const TStringBytes& raw) {
    return TLogFile::RsessSaveToFile(
        EventLogFileName(Now()), EventLine(path, datetime, description) + " " + EventRawText(raw));
}
