#include "common/DateTime.h"

#include "support/EnvironmentScope.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(DateTime, KnownDayNumbers) {
    struct TCase {
        TDateTimeParts Parts;
        double Value;
    };
    const TCase cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 31, 12, 0, 0, 0}, 1.5},
        {{1900, 1, 1, 6, 0, 0, 0}, 2.25},
        {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
        {{2000, 2, 29, 18, 0, 0, 0}, 36585.75},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25}, // before the epoch the time is subtracted
    };
    for (const TCase& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.Parts), c.Value) << c.Value;
        EXPECT_EQ(DecodeDateTime(c.Value), c.Parts) << c.Value;
    }
}

TEST(DateTime, RoundTripToTheMillisecond) {
    const TDateTimeParts samples[] = {
        {2024, 3, 5, 7, 8, 9, 10}, {1999, 12, 31, 23, 59, 59, 999}, {2100, 2, 28, 0, 0, 0, 1},
        {1, 1, 1, 0, 0, 0, 0},     {9999, 12, 31, 23, 59, 59, 999},
    };
    for (const TDateTimeParts& p : samples) {
        EXPECT_EQ(DecodeDateTime(EncodeDateTime(p)), p) << p.Year;
    }
}

TEST(DateTime, InvalidPartsAreRefused) {
    EXPECT_FALSE(IsValidDateTime({2023, 2, 29, 0, 0, 0, 0}));
    EXPECT_FALSE(IsValidDateTime({2024, 13, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(IsValidDateTime({2024, 1, 1, 24, 0, 0, 0}));
    EXPECT_FALSE(IsValidDateTime({2024, 1, 1, 0, 0, 0, 1000}));
    EXPECT_TRUE(IsValidDateTime({2024, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ(EncodeDateTime(2023, 2, 29), 0.0);
}

TEST(DateTime, DecodeOfNonsenseDoesNotCrash) {
    EXPECT_EQ(DecodeDateTime(NAN), TDateTimeParts{});
    EXPECT_EQ(DecodeDateTime(1e300), TDateTimeParts{});
}

TEST(DateTime, MillisecondJustBelowMidnightRoundsIntoNextDay) {
    const TDateTimeParts p = DecodeDateTime(EncodeDateTime(2024, 1, 1) + 1.0 - 1e-10);
    EXPECT_EQ(p, (TDateTimeParts{2024, 1, 2, 0, 0, 0, 0}));
}

TEST(DateTime, FormatPatterns) {
    const TDateTime t = EncodeDateTime(2024, 3, 5, 7, 8, 9, 10);
    struct TCase {
        const char* Pattern;
        const char* Text;
    };
    const TCase cases[] = {
        {"dd.mm.yy hh:mm:ss.zzz", "05.03.24 07:08:09.010"},
        {"dd.mm.yyyy hh:mm:ss", "05.03.2024 07:08:09"},
        {"dd.mm.yyyy hh:nn:ss", "05.03.2024 07:08:09"},
        {"yyyymmdd", "20240305"},
        {"d.m.yy h:n:s", "5.3.24 7:8:9"},
        {"hh dd.mm", "07 05.03"},
        {"\"at\" hh'h'", "at 07h"},
        {"YYYY-MM-DD", "2024-03-05"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormatDateTime(c.Pattern, t), c.Text) << c.Pattern;
    }
    EXPECT_EQ(DateTimeToText(t), "05.03.2024 07:08:09");
    EXPECT_EQ(DateToFileStamp(t), "20240305");
}

TEST(DateTime, UnixSeconds) {
    EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
    EXPECT_EQ(DecodeDateTime(UnixToDateTime(1700000000)),
              (TDateTimeParts{2023, 11, 14, 22, 13, 20, 0}));
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(1700000000)), 1700000000);
}

// Sets TZ for one test and restores it afterwards.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) : FZone(std::in_place, "TZ", zone) { tzset(); }
    ~TimeZoneScope() {
        FZone.reset();
        tzset();
    }

private:
    std::optional<TEnvironmentScope> FZone;
};

TEST(DateTime, LocalTimeFollowsTheZoneRules) {
    TimeZoneScope zone("UTC-3"); // POSIX sign: three hours east of UTC, no summer time
    const TDateTime utc = EncodeDateTime(2024, 6, 1, 22, 30, 0, 0);
    EXPECT_EQ(DecodeDateTime(UtcToLocal(utc)), (TDateTimeParts{2024, 6, 2, 1, 30, 0, 0}));
    EXPECT_EQ(DecodeDateTime(LocalToUtc(UtcToLocal(utc))), DecodeDateTime(utc));
}

TEST(DateTime, NowIsTheLocalClock) {
    TimeZoneScope zone("UTC-3");
    const std::time_t before = std::time(nullptr);
    const TDateTime now = Now();
    const std::time_t after = std::time(nullptr);
    const auto seconds = DateTimeToUnix(LocalToUtc(now));
    EXPECT_GE(seconds, before - 1);
    EXPECT_LE(seconds, after + 1);
    EXPECT_NEAR(now - UnixToDateTime(seconds), 3.0 / 24.0, 2.0 / 86400.0);
}

} // namespace
