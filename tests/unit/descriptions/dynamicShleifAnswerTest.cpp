// Type and version answers of the dynamic loop, and its sensor-state words.
#include "common/AssertionFailure.h"
#include "descriptions/LoopTypeAnswer.h"
#include "descriptions/SensorState.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kLoop = 4;
constexpr std::int32_t kTypeCmd = 10;
constexpr std::int32_t kVersionCmd = 11;

struct TypeCase {
    const char* what;
    bool withVersion; // both requests outstanding
    std::int32_t command;
    Bytes answer;
    std::int32_t type, version; // after the answer
};

class LoopTypeAnswerTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(LoopTypeAnswerTest, Applies) {
    const auto& c = GetParam();
    TLoopTypeQuery q;
    q.GetTypeID = kTypeCmd;
    q.GetVersionID = c.withVersion ? kVersionCmd : -1;
    ApplyLoopTypeAnswer(q, c.command, c.answer, kLoop);
    EXPECT_EQ(q.Type, c.type) << c.what;
    EXPECT_EQ(q.Version, c.version) << c.what;
    // The answered request is no longer outstanding, the other one still is.
    EXPECT_EQ(q.GetTypeID, c.command == kTypeCmd ? -1 : kTypeCmd) << c.what;
    EXPECT_EQ(q.GetVersionID, c.command == kVersionCmd || !c.withVersion ? -1 : kVersionCmd)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LoopTypeAnswerTest,
    ::testing::Values(
        TypeCase{"0x3A type", false, kTypeCmd, {0x3A, 1, 12}, 12, -1},
        TypeCase{"0x3A type two bytes", false, kTypeCmd, {0x3A, 1, 0x2C, 0x01}, 300, -1},
        TypeCase{"0x3A type too long", false, kTypeCmd, {0x3A, 1, 1, 2, 3, 4, 5}, 255, -1},
        TypeCase{"0x3A no type", false, kTypeCmd, {0x3A, 0, 1}, 0, -1},
        TypeCase{"0x3A other", false, kTypeCmd, {0x3A, 0, 2}, 255, -1},
        TypeCase{"error answer", false, kTypeCmd, {0x0A, 1}, 255, -1},
        TypeCase{"empty answer fails the type request", false, kTypeCmd, {}, 255, -1},
        TypeCase{"0x58 type", true, kTypeCmd, {0x58, 0x01, kLoop, 1, 1, 81}, 81, -1},
        TypeCase{"0x58 type 254", true, kTypeCmd, {0x58, 0x01, kLoop, 254, 0}, 255, -1},
        TypeCase{"0x58 type 255", true, kTypeCmd, {0x58, 0x01, kLoop, 255, 0}, 0, -1},
        TypeCase{"0x58 type undecodable", true, kTypeCmd, {0x58, 0x01, kLoop, 3, 2, 1}, 255, -1},
        TypeCase{"0x58 version", true, kVersionCmd, {0x58, 0x12, kLoop, 4, 2, 150, 0}, -1, 150},
        TypeCase{"0x58 version 254", true, kVersionCmd, {0x58, 0x12, kLoop, 254, 0}, -1, -1},
        TypeCase{"0x58 version 255", true, kVersionCmd, {0x58, 0x12, kLoop, 255, 0}, -1, 0},
        TypeCase{"0x58 version truncated", true, kVersionCmd, {0x58, 0x12, kLoop, 1, 2, 1}, -1, -1},
        TypeCase{"0x58 other kind fails the version",
                 true,
                 kVersionCmd,
                 {0x58, 0x33, kLoop, 1, 1},
                 -1,
                 -1},
        TypeCase{
            "0x58 other kind fails the type", true, kTypeCmd, {0x58, 0x33, kLoop, 1, 1}, 255, -1},
        TypeCase{"empty answer fails the version request", true, kVersionCmd, {}, -1, -1}));

TEST(LoopTypeAnswer, MisfitAnswersAreAssertions) {
    struct Case {
        std::int32_t command;
        Bytes answer;
        int line;
    };
    for (const Case& c : {
             Case{99, {0x0A, 1}, 202},
             Case{kTypeCmd, {0x3A, 1}, 217},
             Case{kVersionCmd, {0x3A, 1, 1}, 218},
             Case{kTypeCmd, {0x58, 1, kLoop, 1}, 234},
             Case{kTypeCmd, {0x58, 1, kLoop + 1, 1, 1}, 235},
             Case{kVersionCmd, {0x58, 1, kLoop, 1, 1}, 240},
             Case{kTypeCmd, {0x58, 0x12, kLoop, 1, 1}, 253},
             Case{kTypeCmd, {0x77, 1, 1}, 274},
         }) {
        TLoopTypeQuery q;
        q.GetTypeID = kTypeCmd;
        q.GetVersionID = kVersionCmd;
        try {
            ApplyLoopTypeAnswer(q, c.command, c.answer, kLoop);
            ADD_FAILURE() << "no assertion for line " << c.line;
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(e.Module(), "dynamicShleif");
            EXPECT_EQ(e.Line(), c.line);
        }
    }
}

TEST(LoopTypeAnswer, NoRequestOutstandingMeansNoAnswerFits) {
    TLoopTypeQuery q;
    EXPECT_THROW(ApplyLoopTypeAnswer(q, -1, Bytes{0x0A, 1}, kLoop), EAssertionFailed);
}

std::string Key(const char* key) {
    return std::string("<") + key + ">";
}

TEST(SensorState, Texts) {
    struct Case {
        Bytes raw;
        std::string text;
    };
    for (const Case& c : {
             Case{{}, "unknown"},
             Case{{0}, "OK"},
             Case{{0, 0}, "OK"},
             Case{{0x09}, "<esscNoLink_PU>"},
             Case{{0x11}, "<esscFire>, <esscGeneralChangelFailed>"},
             Case{{0x00, 0x80}, "<esscSensorLowVoltage>"},
             Case{{0x01, 0x40, 0xFF}, "<esscFire>, <esscChannelIsolated>"},
         }) {
        EXPECT_EQ(SensorStateText(c.raw, Key, "unknown"), c.text);
    }
}

TEST(SensorState, Colours) {
    constexpr TColor given = 0x123456;
    struct Case {
        Bytes raw;
        TColor colour;
    };
    for (const Case& c : {
             Case{{}, given}, Case{{0}, given}, Case{{0x11}, 0x8000FF}, Case{{0x08}, 0x3C3C80},
             Case{{0x00, 0x80}, 0x3C3C80}, Case{{0x20}, 0xC80000}, Case{{0x00, 0x20}, 0xC80000},
             Case{{0x06}, given}, // reserved bits only
         }) {
        EXPECT_EQ(SensorStateColor(given, c.raw), c.colour);
    }
}

} // namespace
