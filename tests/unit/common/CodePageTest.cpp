#include "common/CodePage.h"

#include <gtest/gtest.h>

namespace {

struct TRoundTrip {
    ECodePage CodePage;
    std::string Bytes; // in the code page
    std::string Text;  // UTF-8
};

class CodePageRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(CodePageRoundTrip, BytesAndTextMatchBothWays) {
    const TRoundTrip& c = GetParam();
    EXPECT_EQ(CodePageToUtf8(c.CodePage, c.Bytes), c.Text);
    EXPECT_EQ(Utf8ToCodePage(c.CodePage, c.Text), c.Bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodePageRoundTrip,
    ::testing::Values(
        TRoundTrip{CP_866, "Loop 1", "Loop 1"},
        TRoundTrip{CP_866, "\x8D\xAE\xE0\xAC\xA0", "Норма"}, // upper and lower halves of 866
        TRoundTrip{CP_866, "\xF0\xF1", "Ёё"}, TRoundTrip{CP_866, "\xC9\xCD\xBB", "╔═╗"},
        TRoundTrip{CP_866, "\xFC\xFF", "№\u00A0"},
        TRoundTrip{CP_866, std::string("\x00\x7F", 2), std::string("\x00\x7F", 2)},
        TRoundTrip{CP_1251, "\xCD\xEE\xF0\xEC\xE0", "Норма"}, TRoundTrip{CP_1251, "\xA8\xB8", "Ёё"},
        TRoundTrip{CP_1251, "\x88\xB9\x96", "€№–"}, TRoundTrip{CP_1251, "\xA5\xB4", "Ґґ"},
        TRoundTrip{CP_1251, "", ""}));

// Raw device bytes travel as text of the ANSI code page and back; none may get lost.
TEST(CodePage, EveryByteSurvivesARoundTrip) {
    for (ECodePage cp : {CP_866, CP_1251}) {
        std::string all;
        for (int b = 0; b < 256; ++b) {
            const std::string bytes(1, static_cast<char>(b));
            all += bytes;
            EXPECT_EQ(Utf8ToCodePage(cp, CodePageToUtf8(cp, bytes)), bytes)
                << "code page " << cp << " byte " << b;
        }
        EXPECT_EQ(Utf8ToCodePage(cp, CodePageToUtf8(cp, all)), all) << "code page " << cp;
    }
}

// 1251 assigns no character to 0x98; like the Windows conversion it stands for U+0098.
TEST(CodePage, UnassignedByteOf1251IsTheC1Control) {
    EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\u0098z");
    EXPECT_EQ(Utf8ToCp1251("a\u0098z"), "a\x98z");
    EXPECT_EQ(Utf8ToCp866("\u0098"), "?") << "866 has no such character";
}

TEST(CodePage, BadUtf8AndMissingCharactersBecomeQuestionMarks) {
    struct TCase {
        std::string Text;
        std::string Cp866;
    };
    const TCase cases[] = {
        {"A\xFFZ", "A?Z"},            // byte that starts nothing
        {"\xD0", "?"},                // truncated at the end
        {"\xD0Z", "?Z"},              // truncated before an ASCII byte
        {"\xC0\x80", "??"},           // overlong NUL
        {"\xED\xA0\x80", "???"},      // surrogate
        {"\xF4\x90\x80\x80", "????"}, // beyond U+10FFFF
        {"\x80\x80", "??"},           // lone continuation bytes
        {"€", "?"},                   // exists in 1251 but not in 866
        {"日本", "??"},               // not in either code page
        {"😀x", "?x"},                 // four-byte character
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Utf8ToCp866(c.Text), c.Cp866) << c.Text;
    }
    EXPECT_EQ(Utf8ToCp1251("€日"), "\x88?");
}

TEST(CodePage, Utf8CharacterHelpers) {
    std::string out;
    for (long cp : {0x41L, 0x416L, 0x20ACL, 0x1F600L, 0xD800L, 0x110000L, -5L}) {
        AppendUtf8Char(out, cp);
    }
    EXPECT_EQ(out, "AЖ€😀???");
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8Char(out, pos), 0x41);
    EXPECT_EQ(DecodeUtf8Char(out, pos), 0x416);
    EXPECT_EQ(DecodeUtf8Char(out, pos), 0x20AC);
    EXPECT_EQ(DecodeUtf8Char(out, pos), 0x1F600);
    EXPECT_EQ(pos, 10u);
}

} // namespace
