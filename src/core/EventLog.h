#pragma once
// The daily event log and the event line the windows and zonari-cli show: "[path] date
// time: description", logged with the raw bytes appended to "Event_yyyymmdd.log" in the
// log folder (the date of writing, not of the event).

#include "common/DateTime.h"
#include "common/StringBytes.h"

#include <string>

// The raw bytes in decimal joined by "-" ("1-35-0-17"); empty for no bytes.
std::string EventRawText(const TStringBytes& raw);
// "[" + path + "] " + "dd.mm.yyyy hh:nn:ss" + ": " + description.
std::string EventLine(const std::string& path, TDateTime datetime, const std::string& description);
// "Event_" + yyyymmdd + ".log".
std::string EventLogFileName(TDateTime day);
// Appends EventLine + " " + EventRawText to today's log. False when it could not be written.
bool WriteEventLog(const std::string& path, TDateTime datetime, const std::string& description,
                   const TStringBytes& raw);
