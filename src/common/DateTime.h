#pragma once
// Date-times as the program keeps them everywhere: days since 1899-12-30 as a double, the
// fraction being the time of day. For dates before 1899-12-30 the integer part is the
// (negative) day and the absolute value of the fraction is the time of day.

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

struct TDateTimeParts {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int MSec = 0;

    bool operator==(const TDateTimeParts&) const = default;
};

// False for a date or time out of range (month 1..12, day within the month, year
// 1..9999, hour 0..23, minute and second 0..59, msec 0..999).
bool IsValidDateTime(const TDateTimeParts& parts);

// Encodes the parts; invalid parts give 0 (1899-12-30 00:00).
TDateTime EncodeDateTime(const TDateTimeParts& parts);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int msec = 0);

// Decodes to the nearest millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);

// The current local time, with milliseconds.
TDateTime Now();

// Unix seconds (UTC) <-> a UTC date-time, and local time by the system's time-zone rules.
TDateTime UnixToDateTime(std::int64_t unixSeconds);
std::int64_t DateTimeToUnix(TDateTime utc);
TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);

// Formats with the date-time pattern letters the program uses:
//   yyyy / yy  year with 4 / 2 digits      mm / m  month (minutes right after h or hh)
//   dd / d     day                          hh / h  hour (24-hour)
//   nn / n     minutes                      ss / s  seconds
//   zzz / z    milliseconds                 "..." or '...' literal text
// Any other character is copied. "dd.mm.yy hh:mm:ss.zzz" gives "05.03.24 07:08:09.010".
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// The forms the program writes most.
std::string DateTimeToText(TDateTime value);  // "dd.mm.yyyy hh:nn:ss"
std::string DateToFileStamp(TDateTime value); // "yyyymmdd"
