// A device's place read from its hub path, value by value, from a table of cases.

#include "hub/HubDevicePath.h"

#include "support/DataPaths.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Checks ReadHubDevicePath, which turns a hub path into optional line, master and address values,
// against a table of at least ten cases. It also checks ReadHubInteger, which reads one decimal
// number within the int32 range.
nlohmann::json Fixture(const char* name) {
    std::ifstream in(SourceFolder() / "tests/unit/hub/fixtures" / name);
    return nlohmann::json::parse(in);
}

// A null in the table stands for a part the path does not give.
std::optional<std::int32_t> Expected(const nlohmann::json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return value.get<std::int32_t>();
}

TEST(HubDevicePath, TableOfPaths) {
    const auto cases = Fixture("device_paths.json");
    ASSERT_GE(cases.size(), 10u);
    for (const auto& c : cases) {
        const std::string path = c["path"];
        SCOPED_TRACE(path);
        const THubDevicePath place = ReadHubDevicePath(path);
        EXPECT_EQ(place.Line, Expected(c["line"]));
        EXPECT_EQ(place.Master, Expected(c["master"]));
        EXPECT_EQ(place.Address, Expected(c["address"]));
    }
}

// One leading sign is allowed. Hex, a trailing space, a second sign, an empty string and any value
// past INT32_MAX give nullopt.
TEST(HubDevicePath, IntegersAreDecimalAndFitThirtyTwoBits) {
    EXPECT_EQ(ReadHubInteger("2147483647"), 2147483647);
    EXPECT_EQ(ReadHubInteger("-2147483648"), INT32_MIN);
    EXPECT_EQ(ReadHubInteger("+12"), 12);
    EXPECT_EQ(ReadHubInteger("2147483648"), std::nullopt);
    EXPECT_EQ(ReadHubInteger(""), std::nullopt);
    EXPECT_EQ(ReadHubInteger("+-1"), std::nullopt);
    EXPECT_EQ(ReadHubInteger("0x10"), std::nullopt);
    EXPECT_EQ(ReadHubInteger("12 "), std::nullopt);
}

} // namespace
