// The nesting of a hub's text is measured before it is parsed: brackets inside strings do
// not count, escaped quotes do not end a string, and a text too deep is refused with its
// text, never walked.
#include "hub/HubJsonDepth.h"

#include <gtest/gtest.h>

namespace {

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(HubJsonDepth, NestingIsCountedOutsideStringsOnly) {
    const struct {
        std::string text;
        std::size_t depth;
    } cases[] = {
        {"", 0},
        {"17", 0},
        {"[]", 1},
        {R"({"a":[{"b":{}}]})", 4},
        {R"({"a":"[[[[{{{{"})", 1},
        {R"({"a":"\"[[[[","b":[]})", 2},
        {R"({"a":"\\","b":[[]]})", 3},
        {R"(["\\\"[[[["])", 1},
        {"]]]][[", 2},
        {Nested(32), 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonNestingDepth(c.text, 1000), c.depth);
    }
    // Counting stops just past the limit, however deep the text goes.
    EXPECT_EQ(JsonNestingDepth(Nested(1000000), 32), 33u);
}

TEST(HubJsonDepth, TooDeepIsRefusedWithItsText) {
    EXPECT_EQ(ParseHubJson(R"({"result":)" + Nested(31) + "}").dump(),
              R"({"result":)" + Nested(31) + "}");
    try {
        ParseHubJson(R"({"result":)" + Nested(200000) + "}");
        FAIL() << "no exception";
    } catch (const EHubJsonTooDeep& e) {
        EXPECT_EQ(std::string(e.what()), "the hub sent a message nested deeper than 32 levels");
    }
    EXPECT_TRUE(ParseHubJsonOrDiscarded(Nested(33)).is_discarded());
    EXPECT_TRUE(ParseHubJsonOrDiscarded("{").is_discarded());
    EXPECT_EQ(ParseHubJsonOrDiscarded<nlohmann::ordered_json>(R"({"b":1,"a":2})").dump(),
              R"({"b":1,"a":2})");
}

} // namespace
