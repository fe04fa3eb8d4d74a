#include "common/StringBytes.h"

#include <gtest/gtest.h>

namespace {

TStringBytes bytesOf(std::size_t n, std::uint8_t fill) {
    return TStringBytes(std::vector<std::uint8_t>(n, fill));
}

TEST(StringBytes, AppendIsTruncatedAt255Bytes) {
    TStringBytes a = bytesOf(250, 0xAA);
    TStringBytes b = bytesOf(10, 0x55);
    TStringBytes sum = a + b;
    ASSERT_EQ(sum.Size(), 255u);
    EXPECT_EQ(sum[250], 0xAA);
    EXPECT_EQ(sum[251], 0x55);
    EXPECT_EQ(sum[255], 0x55);
    EXPECT_EQ(TStringBytes(std::vector<std::uint8_t>(300, 1)).Size(), 255u);
    EXPECT_EQ(TStringBytes(std::string(400, 'x')).Size(), 255u);
}

TEST(StringBytes, UnassignedValueComparesNeitherEqualNorUnequal) {
    TStringBytes never;
    TStringBytes empty("");
    EXPECT_FALSE(never == empty);
    EXPECT_FALSE(never != empty);
    EXPECT_FALSE(never == never);
    EXPECT_FALSE(never != "abc");
    EXPECT_EQ(never.AsString(), "");
    EXPECT_TRUE(never.AsBytes().empty());
    EXPECT_EQ(never.AsShortstring(), std::vector<std::uint8_t>{0});
    EXPECT_TRUE(empty == "");
    EXPECT_FALSE(empty != "");
}

TEST(StringBytes, UnassignedOperandContributesNothingToAppend) {
    TStringBytes never;
    TStringBytes abc("abc");
    EXPECT_TRUE(abc + never == "abc");
    EXPECT_TRUE(never + abc == "abc");
    TStringBytes grown;
    grown += std::uint8_t{7};
    EXPECT_TRUE(grown.IsInitialize());
    EXPECT_EQ(grown.Size(), 1u);
}

TEST(StringBytes, AppendOnEitherSide) {
    TStringBytes ab("ab");
    EXPECT_TRUE(std::uint8_t{0x01} + ab == TStringBytes({0x01, 'a', 'b'}));
    EXPECT_TRUE(ab + 'c' == "abc");
    EXPECT_TRUE('z' + ab == "zab");
    EXPECT_TRUE("xy" + ab + "!" == "xyab!");
    EXPECT_TRUE(ab != "abc");
}

TEST(StringBytes, RangeChecks) {
    TStringBytes v("abc");
    EXPECT_EQ(*v.getChar(3), 'c');
    EXPECT_THROW(v.getChar(4), TRangeCheckError);
    EXPECT_THROW(v.set(4, 1), TRangeCheckError);
    try {
        v.at(10);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "range check error");
    }
    EXPECT_NO_THROW((void)v[200]);
    EXPECT_NO_THROW((void)v[1000]);
    v.set(2, 'X');
    EXPECT_TRUE(v == "aXc");
}

TEST(StringBytes, SetSizeGivesZeroBytes) {
    for (TStringBytes v : {TStringBytes(), TStringBytes("hello"), TStringBytes("a")}) {
        v.setSize(3);
        EXPECT_TRUE(v == TStringBytes({0, 0, 0}));
    }
}

TEST(StringBytes, DeleteRemovesARange) {
    struct Case {
        const char* start;
        std::size_t pos, count;
        const char* expected;
    };
    for (const Case& c :
         {Case{"abcdef", 2, 2, "adef"}, Case{"abcdef", 5, 10, "abcd"}, Case{"abcdef", 1, 6, ""},
          Case{"abcdef", 7, 1, "abcdef"}, Case{"abcdef", 0, 1, "abcdef"}}) {
        TStringBytes v(c.start);
        v.Delete(c.pos, c.count);
        EXPECT_EQ(v.AsString(), c.expected) << c.start << " " << c.pos << " " << c.count;
    }
}

TEST(StringBytes, ShortStringRoundTrip) {
    std::vector<std::uint8_t> shortString{3, 'x', 'y', 'z', 'w'};
    TStringBytes v = TStringBytes::FromShortString(shortString);
    EXPECT_EQ(v.AsString(), "xyz");
    EXPECT_EQ(v.AsShortstring(), (std::vector<std::uint8_t>{3, 'x', 'y', 'z'}));
    // A length byte that overstates the data is cut to what is there.
    EXPECT_EQ(TStringBytes::FromShortString(std::vector<std::uint8_t>{9, 'a'}).AsString(), "a");
}

} // namespace
