// Answer rules of the five parameter row kinds, without the text catalogue.
#include "common/AssertionFailure.h"
#include "descriptions/ParamAnswer.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t n = 5;

using TDecode = std::function<TAnswerValue(TAnswerBytes)>;

struct RowCase {
    const char* what;
    TDecode decode;
    Bytes answer;
    TAnswerValue expected;
};

const TDecode d25 = [](TAnswerBytes a) { return Decode25Answer(a, n, false); };
const TDecode d25hook = [](TAnswerBytes a) { return Decode25Answer(a, n, true); };
const TDecode d27 = [](TAnswerBytes a) { return Decode27Answer(a, n); };
const TDecode d57 = [](TAnswerBytes a) { return Decode57Answer(a); };
const TDecode d71 = [](TAnswerBytes a) { return Decode71Answer(a, n); };
const TDecode d87 = [](TAnswerBytes a) { return Decode87Answer(a); };

TAnswerValue Text(const char* t) {
    return TAnswerValue::OfText(t);
}
TAnswerValue Codes(EAnswerValueKind k, Bytes b) {
    return TAnswerValue::OfBytes(k, std::move(b));
}
const TAnswerValue kUnsupported = TAnswerValue::Fixed(AVK_Unsupported);
const TAnswerValue kNoContact = TAnswerValue::Fixed(AVK_NoContact);
const TAnswerValue kUnknown = TAnswerValue::Fixed(AVK_Unknown);

class RowAnswerTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowAnswerTest, Decodes) {
    const auto& c = GetParam();
    EXPECT_EQ(c.decode(c.answer), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowAnswerTest,
    ::testing::Values(
        // Loop state
        RowCase{"25 states", d25, {0x1A, n, 7, 5}, Codes(AVK_ZoneStates, {7, 5})},
        RowCase{"25 hook, one zero code",
                d25hook,
                {0x1A, n, 0},
                Codes(AVK_ZoneStates, {0xC7, 0x98, 0x2F})},
        RowCase{"25 no hook, one zero code", d25, {0x1A, n, 0}, Codes(AVK_ZoneStates, {0})},
        RowCase{"25 error no contact", d25, {0x0A, 0x01}, kNoContact},
        RowCase{"25 error other", d25, {0x0A, 0x02}, kUnsupported},
        RowCase{"25 truncated", d25, {0x1A, n}, kUnsupported},
        RowCase{"25 empty", d25, {}, kNoContact},
        // Counter
        RowCase{"27 counter", d27, {0x1C, n, 0x2A}, Text("42")},
        RowCase{"27 too long", d27, {0x1C, n, 0x2A, 0}, kUnsupported},
        RowCase{"27 truncated", d27, {0x1C, n}, kUnsupported},
        RowCase{"27 error", d27, {0x0A, 0x01}, kNoContact},
        // Parameter by type
        RowCase{"57 number", d57, {0x3A, 0x04, 0x10, 0x27}, Text("10000")},
        RowCase{"57 number 4 bytes", d57, {0x3A, 0x06, 0xFF, 0xFF, 0xFF, 0xFF}, Text("4294967295")},
        RowCase{"57 number too long", d57, {0x3A, 0x04, 1, 2, 3, 4, 5}, kUnsupported},
        RowCase{"57 string", d57, {0x3A, 0x0A, 0x80, 0x81}, Codes(AVK_Cp866, {0x80, 0x81})},
        RowCase{"57 zone states", d57, {0x3A, 0x02, 3, 4}, Codes(AVK_ZoneStates, {3, 4})},
        RowCase{"57 relay states", d57, {0x3A, 0x07, 9}, Codes(AVK_RelayStates, {9})},
        RowCase{"57 state kind 3", d57, {0x3A, 0x03, 9}, kUnsupported},
        RowCase{"57 other kind", d57, {0x3A, 0x05, 9}, kUnsupported},
        RowCase{"57 truncated", d57, {0x3A, 0x04}, kUnsupported},
        RowCase{"57 error", d57, {0x0A, 0x01, 0x00}, kNoContact},
        // Reader
        RowCase{"71 bit 0", d71, {0x48, n, 0x07}, TAnswerValue::OfNumber(AVK_ReaderState, 30)},
        RowCase{"71 bit 1 wins over bit 2",
                d71,
                {0x48, n, 0x06},
                TAnswerValue::OfNumber(AVK_ReaderState, 25)},
        RowCase{"71 bit 2", d71, {0x48, n, 0x04}, TAnswerValue::OfNumber(AVK_ReaderState, 219)},
        RowCase{"71 no flags", d71, {0x48, n, 0x00}, TAnswerValue::OfNumber(AVK_ReaderState, 30)},
        RowCase{"71 truncated", d71, {0x48, n}, kUnsupported},
        RowCase{"71 error", d71, {0x0A, 0x01}, kNoContact},
        // Sensor parameter
        RowCase{"87 fixed point", d87, {0x58, 0x05, n, 3, 2, 128, 12}, Text("12.50")},
        RowCase{"87 signed byte", d87, {0x58, 0x05, n, 2, 1, 0xFF}, Text("-1")},
        RowCase{"87 top bit of the kind ignored",
                d87,
                {0x58, 0x82, n, 1, 2, 7, 9},
                Codes(AVK_ZoneStates, {7, 9})},
        RowCase{"87 kind 19 zone states", d87, {0x58, 19, n, 9, 1, 4}, Codes(AVK_ZoneStates, {4})},
        RowCase{"87 relay states", d87, {0x58, 6, n, 1, 1, 4}, Codes(AVK_RelayStates, {4})},
        RowCase{"87 reader states", d87, {0x58, 17, n, 1, 1, 4}, Codes(AVK_ReaderStates, {4})},
        RowCase{"87 states, tag too big", d87, {0x58, 2, n, 10, 1, 4}, kUnsupported},
        RowCase{"87 states truncated", d87, {0x58, 2, n, 1, 3, 4}, kUnsupported},
        RowCase{"87 kind 1", d87, {0x58, 1, n, 1, 1, 4}, kUnsupported},
        RowCase{"87 mask", d87, {0x58, 12, n, 1, 2, 9, 0}, TAnswerValue::OfNumber(AVK_Mask, 9)},
        RowCase{"87 mask string", d87, {0x58, 12, n, 5, 1, 'x'}, Codes(AVK_Cp866, {'x'})},
        RowCase{"87 mask bad tag", d87, {0x58, 12, n, 3, 2, 1, 1}, kUnsupported},
        RowCase{"87 undecodable", d87, {0x58, 5, n, 77, 1, 1}, kUnknown},
        RowCase{"87 tag past the end", d87, {0x58, 5, n, 1, 4, 1}, kUnknown},
        RowCase{"87 repeat request", d87, {0x58, 5, n, 253}, TAnswerValue::Fixed(AVK_NotReadyNow)},
        RowCase{"87 truncated", d87, {0x58, 5, n}, kUnsupported},
        RowCase{"87 error", d87, {0x0A, 0x01}, kNoContact}));

// The line engine answers a command that got no answer (or went to a lost device) with
// nothing: that is no contact, not a value the device cannot give.
TEST(RowAnswer, ErrorAnswerNoContactForEveryKind) {
    for (const TDecode& d : {d25, d25hook, d27, d57, d71, d87}) {
        EXPECT_EQ(d(Bytes{0x0A, OEC_NO_CONTACT}), kNoContact);
        EXPECT_EQ(d(Bytes{}), kNoContact);
        EXPECT_EQ(d(Bytes{0x0A}), kUnsupported);
        EXPECT_EQ(d(Bytes{0x0A, 0x03}), kUnsupported);
    }
}

TEST(RowAnswer, WrongElementNumberIsAnAssertion) {
    struct Case {
        TDecode decode;
        Bytes answer;
        int line;
    };
    for (const Case& c : {Case{d25, {0x1A, n + 1, 0}, 188}, Case{d27, {0x1C, n + 1, 0}, 224},
                          Case{d71, {0x48, n + 1, 0}, 426}}) {
        try {
            c.decode(c.answer);
            ADD_FAILURE() << "no assertion for line " << c.line;
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Module(), "RealElements");
            EXPECT_EQ(e.Line(), c.line);
        }
    }
}

TEST(RowAnswer, HookRewritesByCount) {
    struct Case {
        Bytes in, out;
    };
    for (const Case& c : {
             Case{{0}, {0xC7, 0x98, 0x2F}},
             Case{{4}, {4}},
             Case{{1, 2}, {1, 2}},
             Case{{1, 2, 3}, {1, 2}},
             Case{{1, 0, 3}, {1}},
             Case{{1, 2, 3, 4}, {1, 2, 3}},
             Case{{1, 2, 3, 4, 5}, {1, 2, 3}},
             Case{{1, 2, 3, 0, 5}, {1, 2}},
             Case{{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}},
             Case{{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
         }) {
        EXPECT_EQ(HookStateCodes(c.in), c.out);
    }
}

} // namespace
