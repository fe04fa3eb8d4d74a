// Tagged values of sensor-parameter answers.
#include "descriptions/TaggedValue.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TaggedCase {
    const char* what;
    Bytes answer; // the tag is at position 0
    std::optional<TAnswerValue> expected;
};

TAnswerValue Text(const char* t) {
    return TAnswerValue::OfText(t);
}

class TaggedValueTest : public ::testing::TestWithParam<TaggedCase> {};

TEST_P(TaggedValueTest, Decodes) {
    const auto& c = GetParam();
    EXPECT_EQ(DecodeTaggedValue(c.answer, 0), c.expected) << c.what;
    // The same value behind a header decodes the same: positions are relative to p.
    Bytes shifted{0x58, 0x07, 0x01};
    shifted.insert(shifted.end(), c.answer.begin(), c.answer.end());
    EXPECT_EQ(DecodeTaggedValue(shifted, 3), c.expected) << c.what << " at p = 3";
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TaggedValueTest,
    ::testing::Values(
        TaggedCase{"unsigned 2 bytes", {1, 2, 0x10, 0x27}, Text("10000")},
        TaggedCase{"tag 4 like tag 1", {4, 1, 0xFF}, Text("255")},
        TaggedCase{"unsigned 8 bytes is taken as signed 64-bit",
                   {1, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                   Text("-1")},
        TaggedCase{"unsigned length 0", {1, 0, 5}, std::nullopt},
        TaggedCase{"unsigned length 9", {1, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, std::nullopt},
        TaggedCase{"unsigned truncated", {1, 4, 1, 2, 3}, std::nullopt},
        TaggedCase{"length byte missing", {1}, std::nullopt},
        TaggedCase{"signed 8-bit", {2, 1, 0xFF}, Text("-1")},
        TaggedCase{"signed 16-bit", {2, 2, 0x00, 0x80}, Text("-32768")},
        TaggedCase{"signed 3 bytes has no sign bit 23", {2, 3, 0xFF, 0xFF, 0xFF}, Text("16777215")},
        TaggedCase{"signed 32-bit", {2, 4, 0xFE, 0xFF, 0xFF, 0xFF}, Text("-2")},
        TaggedCase{"signed 5 bytes as 64-bit",
                   {2, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                   Text("1099511627775")},
        TaggedCase{"fixed point", {3, 2, 128, 12}, Text("12.50")},
        TaggedCase{"fixed point keeps two integer digits", {7, 2, 51, 2}, Text("02.20")},
        TaggedCase{"fixed point three digits", {3, 2, 0, 200}, Text("200.00")},
        TaggedCase{"fixed point zero section", {3, 2, 0, 0}, Text("0")},
        TaggedCase{"fixed point rounding to zero", {3, 2, 1, 0}, Text("0")},
        TaggedCase{"fixed point wrong length byte", {3, 3, 128, 12}, std::nullopt},
        TaggedCase{"fixed point truncated", {3, 2, 128}, std::nullopt},
        TaggedCase{"signed fixed point", {6, 2, 0x80, 0xF6}, Text("-10.50")},
        TaggedCase{"signed fixed point positive", {6, 2, 0x7F, 0x05}, Text("05.50")},
        TaggedCase{"string",
                   {5, 3, 0x8F, 0xE0, 0xA8},
                   TAnswerValue::OfBytes(AVK_Cp866, {0x8F, 0xE0, 0xA8})},
        TaggedCase{"string cut by the answer's end",
                   {5, 9, 'a', 'b'},
                   TAnswerValue::OfBytes(AVK_Cp866, {'a', 'b'})},
        TaggedCase{"string without any byte", {5, 3}, std::nullopt},
        TaggedCase{"string of length 0", {5, 0, 'a'}, std::nullopt},
        TaggedCase{"fixed list", {8, 4, 128, 12, 0, 3}, Text("12.50; 03.00")},
        TaggedCase{"fixed list odd length", {8, 3, 128, 12, 0}, std::nullopt},
        TaggedCase{"fixed list truncated", {8, 4, 128, 12, 0}, std::nullopt},
        TaggedCase{"fixed list empty", {8, 0}, std::nullopt},
        TaggedCase{"raw bytes", {9, 2, 0x11, 0x00}, TAnswerValue::OfBytes(AVK_Ansi, {0x11, 0x00})},
        TaggedCase{"raw bytes truncated", {9, 3, 0x11, 0x00}, std::nullopt},
        TaggedCase{"raw bytes empty", {9, 0}, std::nullopt},
        TaggedCase{"repeat request", {253}, TAnswerValue::Fixed(AVK_NotReadyNow)},
        TaggedCase{"not supported", {254}, TAnswerValue::Fixed(AVK_Unsupported)},
        TaggedCase{"unknown", {255}, TAnswerValue::Fixed(AVK_Unknown)},
        TaggedCase{"unknown tag", {10, 1, 1}, std::nullopt},
        TaggedCase{"tag 0", {0, 1, 1}, std::nullopt}));

TEST(TaggedValue, PositionPastTheEndDecodesNothing) {
    Bytes answer{0x58, 0x07, 0x01};
    EXPECT_EQ(DecodeTaggedValue(answer, 3), std::nullopt);
    EXPECT_EQ(DecodeTaggedValue(answer, 300), std::nullopt);
    EXPECT_EQ(DecodeTaggedByteString(answer, 3), std::nullopt);
    EXPECT_EQ(DecodeTaggedMask(answer, 3), std::nullopt);
    EXPECT_EQ(DecodeTaggedInteger(answer, 3), std::nullopt);
}

TEST(TaggedValue, ByteStringNeedsSmallTagAndAllBytes) {
    EXPECT_EQ(DecodeTaggedByteString(Bytes{9, 2, 5, 7}, 0), (Bytes{5, 7}));
    EXPECT_EQ(DecodeTaggedByteString(Bytes{0, 1, 5}, 0), (Bytes{5}));
    EXPECT_EQ(DecodeTaggedByteString(Bytes{10, 1, 5}, 0), std::nullopt);
    EXPECT_EQ(DecodeTaggedByteString(Bytes{1, 0, 5}, 0), std::nullopt);
    EXPECT_EQ(DecodeTaggedByteString(Bytes{1, 3, 5, 7}, 0), std::nullopt);
}

TEST(TaggedValue, MaskTakesOneByteWhateverTheLength) {
    EXPECT_EQ(DecodeTaggedMask(Bytes{1, 4, 17, 0xFF, 0xFF, 0xFF}, 0),
              TAnswerValue::OfNumber(AVK_Mask, 17));
    EXPECT_EQ(DecodeTaggedMask(Bytes{4, 0, 3}, 0), TAnswerValue::OfNumber(AVK_Mask, 3));
    EXPECT_EQ(DecodeTaggedMask(Bytes{2, 1, 0xFF}, 0), TAnswerValue::OfNumber(AVK_Mask, -1));
    EXPECT_EQ(DecodeTaggedMask(Bytes{5, 2, 'o', 'n'}, 0),
              TAnswerValue::OfBytes(AVK_Cp866, {'o', 'n'}));
    EXPECT_EQ(DecodeTaggedMask(Bytes{1, 1}, 0), std::nullopt);
    EXPECT_EQ(DecodeTaggedMask(Bytes{3, 2, 0, 1}, 0), std::nullopt);
    EXPECT_EQ(DecodeTaggedMask(Bytes{255}, 0), std::nullopt);
}

TEST(TaggedValue, FixedPointFormat) {
    EXPECT_EQ(FormatFixedPoint(12 + 128 / 255.0), "12.50");
    EXPECT_EQ(FormatFixedPoint(-0.001), "0");
    EXPECT_EQ(FormatFixedPoint(-3.25), "-03.25");
    EXPECT_EQ(FormatFixedPoint(256.0), "256.00");
}

} // namespace
