#include "common/AssertionFailure.h"
#include "common/Colors.h"

#include <gtest/gtest.h>

TEST(AssertionFailure, CarriesTextModuleAndLine) {
    try {
        ZAssert(false, "Device", 241, "bad device element");
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "bad device element");
        EXPECT_EQ(e.Module(), "Device");
        EXPECT_EQ(e.Line(), 241);
    }
    EXPECT_NO_THROW(ZAssert(true, "Device", 1));
}

TEST(Colors, WindowsOrderBecomesHexRgb) {
    EXPECT_EQ(ColorToHex(RGBColor(0x12, 0x34, 0x56)), "#123456");
    EXPECT_EQ(ColorToHex(0x000000FF), "#FF0000");
    EXPECT_EQ(ColorToHex(clNoColor), std::nullopt);
}
