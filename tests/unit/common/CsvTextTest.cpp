#include "common/CsvText.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvText, FieldsAreQuotedOnlyWhenTheyHoldASeparatorAQuoteOrALineBreak) {
    const struct {
        const char* Text;
        const char* Field;
    } cases[] = {
        {"", ""},
        {"Шлейф 3: АЦП", "Шлейф 3: АЦП"},
        {"1,5", "1,5"},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvField(c.Text), c.Field) << c.Text;
    }
}

TEST(CsvText, RecordsSeparateFieldsBySemicolonsAndEndInCrLf) {
    std::string out = CsvByteOrderMark;
    CsvRecord(out, {"Время", "a;b", ""});
    CsvRecord(out, {});
    CsvRecord(out, {"1"});
    EXPECT_EQ(out, "\xEF\xBB\xBF"
                   "Время;\"a;b\";\r\n"
                   "\r\n"
                   "1\r\n");
}

TEST(CsvText, NumbersAreShortestWithADecimalComma) {
    EXPECT_EQ(CsvNumber(12.0), "12");
    EXPECT_EQ(CsvNumber(-3.25), "-3,25");
    EXPECT_EQ(CsvNumber(0.1), "0,1");
    EXPECT_EQ(CsvNumber(0.1f), "0,1"); // a float's own shortest text, not its double's
    EXPECT_EQ(CsvNumber(1e21), "1e+21");
    EXPECT_EQ(CsvNumber(1.5e-7), "1,5e-07");
}

} // namespace
