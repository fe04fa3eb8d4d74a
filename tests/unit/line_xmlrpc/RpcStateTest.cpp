// The items of an OnState callback: which texts each state takes, and what is left empty.

#include "line/xmlrpc/RpcState.h"

#include <gtest/gtest.h>

namespace {

using I = std::vector<TRpcItem>;
using T = std::int64_t;

// Each case feeds an item list to RpcState::FromItems. As the table shows, the first item becomes
// the state, or 0 when it is not a number. The second item becomes the line, or 0 when it is not a
// number. The remaining items fill str1..str4 according to the state and to whether each item is a
// number or a text.
TEST(RpcState, TextsPickedByState) {
    struct Case {
        const char* what;
        I items;
        std::optional<std::vector<std::string>> texts; // str1..str4
        // State and line stay 0 in the case that expects no change, since they are compared only
        // for decoded changes.
        int state = 0, line = 0;
    };
    const std::string a = "a", b = "b", c = "c", d = "d";
    const Case cases[] = {
        {"one item only", I{T{0}}, std::nullopt},
        {"state 0 with a text", I{T{0}, T{3}, a}, {{"a", "", "", ""}}, 0, 3},
        {"state 1 with a number", I{T{1}, T{3}, T{9}}, {{"", "", "", ""}}, 1, 3},
        {"state 1 short", I{T{1}, T{3}}, {{"", "", "", ""}}, 1, 3},
        {"state 2 number as text", I{T{2}, T{1}, a, b, T{42}}, {{"a", "b", "42", ""}}, 2, 1},
        {"state 2 text", I{T{2}, T{1}, a, b, c}, {{"a", "b", "c", ""}}, 2, 1},
        {"state 2 short", I{T{2}, T{1}, a, b}, {{"", "", "", ""}}, 2, 1},
        {"state 3 unknown", I{T{3}, T{1}, a, b, c}, {{"", "", "", ""}}, 3, 1},
        {"state 4", I{T{4}, T{1}, a, b}, {{"a", "b", "", ""}}, 4, 1},
        {"state 5 short", I{T{5}, T{1}, a}, {{"", "", "", ""}}, 5, 1},
        {"state 6 all", I{T{6}, T{1}, a, b, T{7}, d}, {{"a", "b", "7", "d"}}, 6, 1},
        {"state 6 wrong kinds", I{T{6}, T{1}, a, T{5}, c, T{8}}, {{"a", "", "", ""}}, 6, 1},
        {"state 6 least", I{T{6}, T{1}, a}, {{"a", "", "", ""}}, 6, 1},
        {"state 7", I{T{7}, T{2}, a, b}, {{"a", "", "", ""}}, 7, 2},
        {"state not a number", I{a, T{2}, b}, {{"b", "", "", ""}}, 0, 2},
        {"other kinds", I{T{0}, std::monostate{}, std::monostate{}}, {{"", "", "", ""}}, 0, 0},
    };
    for (const Case& k : cases) {
        const auto change = RpcState::FromItems(k.items);
        // Only the one-item list expects no change. Every longer list yields a change, even with
        // items of unexpected kinds, and leaves empty the texts it cannot fill.
        ASSERT_EQ(change.has_value(), k.texts.has_value()) << k.what;
        if (!change) {
            continue;
        }
        EXPECT_EQ(change->State, k.state) << k.what;
        EXPECT_EQ(change->LineID, k.line) << k.what;
        EXPECT_EQ(
            (std::vector<std::string>{change->str1, change->str2, change->str3, change->str4}),
            *k.texts)
            << k.what;
    }
}

// LogLine puts the items after "MethodState", each preceded by " - ". Numbers appear in decimal
// with their sign and texts as they are. The monostate item is left out, as the expected
// "MethodState - 6 - 1 - x - -3" shows. An empty list gives the bare prefix.
TEST(RpcState, LogLineListsNumbersAndTexts) {
    EXPECT_EQ(RpcState::LogLine(I{T{6}, T{1}, std::string("x"), std::monostate{}, T{-3}}),
              "MethodState - 6 - 1 - x - -3");
    EXPECT_EQ(RpcState::LogLine(I{}), "MethodState");
}

} // namespace
