/*
 * Tests how trends are stored and shown: a fixed-capacity ring of time and value samples, parsing
 * displayed row text into numbers, and a store keeping one ring per numeric row keyed by element
 * and row. Also covered are CSV export grouped by whole seconds, local time text and thinning a
 * day of samples for drawing. TValuedElement lets a test change an element's row texts between
 * recordings.
 */
#include "support/EnvironmentScope.h"
#include "support/FakeLoopElement.h"
#include "ui/trends/TrendCsv.h"
#include "ui/trends/TrendPoints.h"
#include "ui/trends/TrendRing.h"
#include "ui/trends/TrendStore.h"
#include "ui/trends/TrendValue.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <time.h>

namespace {

// An element whose row values the test sets.
class TValuedElement : public TFakeLoopElement {
public:
    // The base initialiser reads values.size() before FValues moves the vector, since bases are
    // built first.
    TValuedElement(int key, std::vector<std::string> values)
        : TFakeLoopElement(key, values.size()), FValues(std::move(values)) {}
    std::string GetValue(std::size_t row) const override { return FValues.at(row); }
    std::vector<std::string> FValues;
};

// Copies from index 0 upward, so comparing vectors checks order as well as content.
std::vector<TTrendSample> AllOf(const TTrendRing& ring) {
    std::vector<TTrendSample> samples;
    for (std::size_t i = 0; i < ring.Size(); ++i) {
        samples.push_back(ring.At(i));
    }
    return samples;
}

TEST(TrendRing, NeverGrowsPastItsCapacityAndKeepsTheNewest) {
    TTrendRing ring(5);
    for (int i = 0; i < 12; ++i) {
        // Twelve appends into five slots leave i = 7..11, that is times 7000..11000 with values
        // i/2.
        ring.Append(1000 * i, static_cast<float>(i) / 2);
        EXPECT_EQ(ring.Size(), std::min(i + 1, 5));
    }
    const std::vector<TTrendSample> expected = {
        {7000, 3.5f}, {8000, 4.0f}, {9000, 4.5f}, {10000, 5.0f}, {11000, 5.5f}};
    EXPECT_EQ(AllOf(ring), expected);
    EXPECT_EQ(ring.Newest(), (TTrendSample{11000, 5.5f}));
}

// A day of samples holds exactly a day (12 bytes each), however the arrays grew on the way.
TEST(TrendRing, AFullDayTakesTwelveBytesASampleAndNoMore) {
    TTrendRing ring;
    ASSERT_EQ(ring.Capacity(), 86'400u);
    for (std::int64_t i = 0; i < 86'400 + 500; ++i) {
        ring.Append(i * 1000, 1.0f);
    }
    EXPECT_EQ(ring.Size(), 86'400u);
    // 12 bytes a sample is an 8-byte time plus a 4-byte float, with nothing reserved beyond the
    // capacity.
    EXPECT_EQ(ring.MemoryBytes(), 86'400u * 12);
    // The 500 extra samples pushed out the first 500, so the oldest is at 500 000 ms.
    EXPECT_EQ(ring.At(0).TimeMs, 500 * 1000);
}

TEST(TrendRing, AClockSetBackKeepsTheSamplesInOrder) {
    TTrendRing ring(4);
    ring.Append(5000, 1);
    ring.Append(3000, 2);
    ring.Append(6000, 3);
    // A time earlier than the newest is raised to it (3000 becomes 5000), so times never decrease.
    const std::vector<TTrendSample> expected = {{5000, 1}, {5000, 2}, {6000, 3}};
    EXPECT_EQ(AllOf(ring), expected);
}

TEST(TrendValue, ReadsTheValuesAsTheRowsShowThem) {
    const struct {
        const char* Text;
        std::optional<double> Value;
    } cases[] = {
        {"12.5", 12.5},
        {"05.30", 5.3},
        {"0", 0.0},
        {"-3", -3.0},
        {"-12.25", -12.25},
        {"+7", 7.0},
        {"255", 255.0},
        {"1,25", 1.25},
        {"1,25 кОм", 1.25},
        {"  24 °C ", 24.0},
        {"80%", 80.0},
        {"12.5 В", 12.5},
        {".5", 0.5},
        {"<НЕТ ЗНАЧЕНИЯ>", std::nullopt},
        {"‹НЕТ ЗНАЧЕНИЯ>", std::nullopt},
        {"связь потеряна", std::nullopt},
        {"Норма", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {",", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"12-14", std::nullopt},
        {"3/4", std::nullopt},
        {"В 12", std::nullopt},
        {"12 В 3", std::nullopt},
        {"1 234", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> value = TrendValueOf(c.Text);
        // ASSERT stops before dereferencing an expected value that is empty.
        ASSERT_EQ(value.has_value(), c.Value.has_value()) << c.Text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.Value) << c.Text;
        }
    }
}

TEST(TrendStore, KeepsOnlyTheNumericRowsOfAReading) {
    TTrendStore store;
    // Only "612" and "1,5 кОм" parse, so the store gets two rows. Element row 0 has no store row
    // (npos), and element row 2 is store row 1.
    TValuedElement element(5, {"Норма", "612", "1,5 кОм", "<НЕТ ЗНАЧЕНИЯ>"});
    store.Record(element, 1000);
    ASSERT_EQ(store.RowCount(), 2u);
    EXPECT_EQ(store.Row(0).Name, "[/0/1/5] loop: name1");
    EXPECT_EQ(store.Row(1).Name, "[/0/1/5] loop: name2");
    EXPECT_EQ(AllOf(store.Row(0).Samples), (std::vector<TTrendSample>{{1000, 612.0f}}));
    EXPECT_EQ(AllOf(store.Row(1).Samples), (std::vector<TTrendSample>{{1000, 1.5f}}));
    EXPECT_EQ(store.Find(TTrendStore::KeyOf(element, 0)), TTrendStore::npos);
    EXPECT_EQ(store.Find(TTrendStore::KeyOf(element, 2)), 1u);
}

// A row that is no longer read keeps its history; a row whose value stops being a number
// keeps what it had; each row is found again by its element and place.
TEST(TrendStore, ARowThatStopsBeingReadKeepsItsHistory) {
    // Each ring holds three samples. Row 1 of second is "связь потеряна" at 1000 and creates
    // nothing then. Its four later readings of "7" leave 3 samples, and second's first row keeps
    // only 3000 to 5000 of its five.
    TTrendStore store(3);
    TValuedElement first(1, {"10"});
    TValuedElement second(2, {"20", "связь потеряна"});
    store.Record(first, 1000);
    store.Record(second, 1000);
    // Taken before further recording so the test can see that new samples raise the revision.
    const std::uint64_t revision = store.Revision();
    second.FValues = {"21", "7"};
    for (std::int64_t t = 2000; t <= 5000; t += 1000) {
        store.Record(second, t);
    }
    EXPECT_GT(store.Revision(), revision);
    first.FValues = {"связь потеряна"};
    store.Record(first, 6000);
    ASSERT_EQ(store.RowCount(), 3u);
    EXPECT_EQ(AllOf(store.Row(0).Samples), (std::vector<TTrendSample>{{1000, 10.0f}}));
    EXPECT_EQ(AllOf(store.Row(1).Samples),
              (std::vector<TTrendSample>{{3000, 21.0f}, {4000, 21.0f}, {5000, 21.0f}}));
    EXPECT_EQ(store.Row(2).Samples.Size(), 3u);
}

TEST(TrendCsv, OneColumnPerRowOneLinePerSecondEmptyCellsWithoutASample) {
    TTrendStore store;
    store.Append("a", "[/0/1/3] Шлейф 3: АЦП", 10'100, "612");
    store.Append("b", "Sensor; \"T\"", 10'900, "-3.25");
    // An empty name keeps the row's earlier name, as the header shows.
    store.Append("a", "", 11'050, "600");
    store.Append("b", "", 13'000, "1,5");
    store.Append("b", "", 13'999, "2");
    const std::string csv =
        TrendCsv(store, "Время", [](std::int64_t ms) { return "t" + std::to_string(ms); });
    // The output starts with the UTF-8 byte order mark. Times are floored to the second, so 10 100
    // and 10 900 share a line, while two samples of b within 13 000 give two lines. Decimals use
    // commas, and a name holding ';' or '"' is quoted with doubled quotes.
    EXPECT_EQ(csv, "\xEF\xBB\xBF"
                   "Время;[/0/1/3] Шлейф 3: АЦП;\"Sensor; \"\"T\"\"\"\r\n"
                   "t10000;612;-3,25\r\n"
                   "t11000;600;\r\n"
                   "t13000;;1,5\r\n"
                   "t13000;;2\r\n");
}

TEST(TrendCsv, AnEmptyStoreGivesTheHeaderOnly) {
    TTrendStore store;
    EXPECT_EQ(TrendCsv(store, "Time"), "\xEF\xBB\xBFTime\r\n");
}

TEST(TrendCsv, TimesAreLocalDateAndTimeToTheSecond) {
    {
        // A POSIX TZ offset is negated, so "UTC-3" is three hours east; tzset makes localtime use
        // it.
        TEnvironmentScope zone("TZ", std::string("UTC-3")); // three hours east of UTC
        tzset();
        // 999 ms past 14:59:59 is dropped rather than rounded up.
        EXPECT_EQ(TrendLocalTime(1'797'163'199'999), "2026-12-13 14:59:59");
        EXPECT_EQ(TrendLocalTime(0), "1970-01-01 03:00:00");
    }
    // The scope has restored the old TZ, and tzset again so later tests see the original zone.
    tzset();
}

TEST(TrendPoints, ADayDrawsAsFewPointsWithItsSpikesAndInOrder) {
    TTrendRing ring;
    for (std::int64_t i = 0; i < 86'400; ++i) {
        // One spike and one dip among constant ones: thinning to at most 1000 points must keep
        // both extremes.
        ring.Append(i * 1000, i == 40'000 ? 99.0f : (i == 70'001 ? -5.0f : 1.0f));
    }
    const std::vector<TTrendSample> points = TrendPoints(ring, 1000);
    EXPECT_LE(points.size(), 1000u);
    EXPECT_GE(points.size(), 500u);
    bool spike = false, dip = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        spike = spike || points[i] == TTrendSample{40'000'000, 99.0f};
        dip = dip || points[i] == TTrendSample{70'001'000, -5.0f};
        if (i > 0) {
            EXPECT_LT(points[i - 1].TimeMs, points[i].TimeMs);
        }
    }
    EXPECT_TRUE(spike);
    EXPECT_TRUE(dip);
    TTrendRing few(10);
    few.Append(1, 2);
    few.Append(3, 4);
    // Fewer samples than the limit come back unchanged.
    EXPECT_EQ(TrendPoints(few, 1000), (std::vector<TTrendSample>{{1, 2}, {3, 4}}));
}

} // namespace
