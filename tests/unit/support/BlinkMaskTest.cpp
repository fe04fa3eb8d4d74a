#include "support/LangDataModule.h"
#include "support/MainLangTexts.h"

#include <gtest/gtest.h>

namespace {

const std::string On = "●";
const std::string Off = "○";

// The 32 positions of a mask text as '1'/'0', after the 8-character label.
std::string PatternOf(const std::string& text) {
    std::string bits;
    std::size_t pos = text.size();
    for (int i = 0; i < 32; ++i) {
        pos -= On.size();
        const std::string symbol = text.substr(pos, On.size());
        EXPECT_TRUE(symbol == On || symbol == Off) << text;
        bits.insert(bits.begin(), symbol == On ? '1' : '0');
    }
    return bits;
}

TEST(BlinkMask, EvenPatternsAreExactComplements) {
    TLangDataModule m;
    for (int odd = 3; odd <= 63; odd += 2) {
        const std::string a = m.GetMask(odd);
        const std::string b = m.GetMask(odd + 1);
        ASSERT_TRUE(a.starts_with("Мигает: ")) << odd;
        ASSERT_TRUE(b.starts_with("Мигает: ")) << odd + 1;
        ASSERT_EQ(a.size(), b.size());
        std::string inverted = PatternOf(a);
        for (char& c : inverted) {
            c = c == '1' ? '0' : '1';
        }
        EXPECT_EQ(PatternOf(b), inverted) << "mask_" << odd + 1;
    }
}

TEST(BlinkMask, KnownTexts) {
    TLangDataModule m;
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) {
            r += s;
        }
        return r;
    };
    EXPECT_EQ(m.GetMask(1), "Включ.: " + repeat(On, 32));
    EXPECT_EQ(m.GetMask(2), "Выкл.:  " + repeat(Off, 32));
    EXPECT_EQ(m.GetMask(3), "Мигает: " + repeat(On, 16) + repeat(Off, 16));
    EXPECT_EQ(m.GetMask(4), "Мигает: ○○○○○○○○○○○○○○○○●●●●●●●●●●●●●●●●");
    EXPECT_EQ(m.GetMask(33), "Мигает: ●●○○●●○○●●●●●●○○○○○○○○○○○○○○○○○○");
    EXPECT_EQ(m.GetMask(59), "Мигает: ●○●●●●●●●●●●●●●●○○○○○○○○○○○○○○○○");
    EXPECT_EQ(m.GetMask(64), "Мигает: ○●○●○●○○○○○○○○○○●●●●●●●●●●●●●●●●");
    EXPECT_EQ(m.GetMask(35), m.GetMask(49));
    EXPECT_EQ(m.GetMask(36), m.GetMask(50));
    EXPECT_EQ(m.GetMask(0), "");
    EXPECT_EQ(m.GetMask(65), "");
    EXPECT_EQ(BlinkMaskPattern(65), "");
}

TEST(BlinkMask, AllPatternsDistinctExceptTheKnownPair) {
    for (int a = 1; a <= 64; ++a) {
        ASSERT_EQ(BlinkMaskPattern(a).size(), 32u);
        for (int b = a + 1; b <= 64; ++b) {
            const bool knownTwin = (a == 35 && b == 49) || (a == 36 && b == 50);
            EXPECT_EQ(BlinkMaskPattern(a) == BlinkMaskPattern(b), knownTwin) << a << " " << b;
        }
    }
}

} // namespace
