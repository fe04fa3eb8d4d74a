#include "common/DateTime.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

constexpr std::int64_t MSecsPerDay = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t UnixEpochDay = -25569;

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days since 1899-12-30 of a valid calendar date.
std::int64_t DayNumber(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                     std::chrono::day{static_cast<unsigned>(day)}};
    return d.time_since_epoch().count() - UnixEpochDay;
}

void AppendNumber(std::string& out, long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) {
        out += '-';
    }
    for (int i = static_cast<int>(digits.size()); i < width; ++i) {
        out += '0';
    }
    out += digits;
}

std::size_t RunLength(std::string_view text, std::size_t pos) {
    std::size_t n = 1;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
    while (pos + n < text.size() && std::tolower(static_cast<unsigned char>(text[pos + n])) == c) {
        ++n;
    }
    return n;
}

} // namespace

bool IsValidDateTime(const TDateTimeParts& p) {
    return p.Year >= 1 && p.Year <= 9999 && p.Month >= 1 && p.Month <= 12 && p.Day >= 1 &&
           p.Day <= DaysInMonth(p.Year, p.Month) && p.Hour >= 0 && p.Hour <= 23 && p.Minute >= 0 &&
           p.Minute <= 59 && p.Second >= 0 && p.Second <= 59 && p.MSec >= 0 && p.MSec <= 999;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
    if (!IsValidDateTime(p)) {
        return 0.0;
    }
    const auto day = static_cast<double>(DayNumber(p.Year, p.Month, p.Day));
    const double time =
        static_cast<double>(((p.Hour * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MSec) /
        static_cast<double>(MSecsPerDay);
    return day < 0 ? day - time : day + time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    return EncodeDateTime(TDateTimeParts{year, month, day, hour, minute, second, msec});
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    TDateTimeParts p;
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) {
        return p;
    }
    auto day = static_cast<std::int64_t>(std::trunc(value));
    auto msecs = std::llround(std::fabs(value - static_cast<double>(day)) *
                              static_cast<double>(MSecsPerDay));
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        day += value < 0 ? -1 : 1;
    }
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{day + UnixEpochDay}}};
    p.Year = static_cast<int>(ymd.year());
    p.Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.MSec = static_cast<int>(msecs % 1000);
    msecs /= 1000;
    p.Second = static_cast<int>(msecs % 60);
    msecs /= 60;
    p.Minute = static_cast<int>(msecs % 60);
    p.Hour = static_cast<int>(msecs / 60);
    return p;
}

TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                          static_cast<int>(ms.count() % 1000));
}

TDateTime UnixToDateTime(std::int64_t unixSeconds) {
    return static_cast<double>(unixSeconds) / 86400.0 - static_cast<double>(UnixEpochDay);
}

std::int64_t DateTimeToUnix(TDateTime utc) {
    return std::llround((utc + static_cast<double>(UnixEpochDay)) * 86400.0);
}

TDateTime UtcToLocal(TDateTime utc) {
    // The offset in force at that instant (summer time included).
    const auto seconds =
        static_cast<std::time_t>(std::floor((utc + static_cast<double>(UnixEpochDay)) * 86400.0));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return utc;
    }
    return utc + static_cast<double>(local.tm_gmtoff) / 86400.0;
}

TDateTime LocalToUtc(TDateTime local) {
    const TDateTimeParts p = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = p.Year - 1900;
    tm.tm_mon = p.Month - 1;
    tm.tm_mday = p.Day;
    tm.tm_hour = p.Hour;
    tm.tm_min = p.Minute;
    tm.tm_sec = p.Second;
    tm.tm_isdst = -1;
    const std::time_t seconds = mktime(&tm);
    if (seconds == static_cast<std::time_t>(-1)) {
        return local;
    }
    return UnixToDateTime(seconds) + static_cast<double>(p.MSec) / MSecsPerDay;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    std::string out;
    bool afterHour = false;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        if (c == '"' || c == '\'') {
            const std::size_t end = pattern.find(c, pos + 1);
            const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
            out.append(pattern.substr(pos + 1, stop - pos - 1));
            pos = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        const std::size_t n = RunLength(pattern, pos);
        switch (std::tolower(static_cast<unsigned char>(c))) {
        case 'y':
            afterHour = false;
            if (n <= 2) {
                AppendNumber(out, p.Year % 100, 2);
            } else {
                AppendNumber(out, p.Year, 4);
            }
            break;
        case 'm':
            AppendNumber(out, afterHour ? p.Minute : p.Month, n >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 'd':
            afterHour = false;
            AppendNumber(out, p.Day, n >= 2 ? 2 : 1);
            break;
        case 'h':
            AppendNumber(out, p.Hour, n >= 2 ? 2 : 1);
            afterHour = true;
            pos += n;
            continue;
        case 'n':
            afterHour = false;
            AppendNumber(out, p.Minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            afterHour = false;
            AppendNumber(out, p.Second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            afterHour = false;
            AppendNumber(out, p.MSec, n >= 3 ? 3 : 1);
            break;
        default:
            out.append(pattern.substr(pos, n));
            pos += n;
            continue;
        }
        pos += n;
    }
    return out;
}

std::string DateTimeToText(TDateTime value) {
    return FormatDateTime("dd.mm.yyyy hh:nn:ss", value);
}

std::string DateToFileStamp(TDateTime value) {
    return FormatDateTime("yyyymmdd", value);
}
