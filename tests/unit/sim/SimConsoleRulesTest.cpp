// The simulated console's own reading of the console commands, checked against the
// console link page case by case.

#include "SimConsoleRules.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace SimConsoleRules;

TEST(SimConsoleRules, PacketCounterRunsFromOneTo255AndWrapsToOne) {
    EXPECT_EQ(NextPacketCounter(0), 1);
    EXPECT_EQ(NextPacketCounter(1), 2);
    EXPECT_EQ(NextPacketCounter(254), 255);
    EXPECT_EQ(NextPacketCounter(255), 1);
}

TEST(SimConsoleRules, OnlyTheListedFirmwareWantsPadding) {
    struct TCase {
        int Version;
        bool Wants;
    };
    const TCase cases[] = {{119, false}, {120, true},  {123, true}, {124, false},
                           {199, false}, {200, true},  {201, true}, {202, false},
                           {210, false}, {110, false}, {0, false}};
    for (const TCase& c : cases) {
        EXPECT_EQ(FirmwareWantsPadding(c.Version), c.Wants) << "version " << c.Version;
    }
}

TEST(SimConsoleRules, PaddingPerCommand) {
    struct TCase {
        std::vector<std::uint8_t> Command; // device address, code, data
        std::size_t Padding;
    };
    const TCase cases[] = {
        {{5, 29}, 14},      {{5, 45, 1}, 7}, {{5, 53}, 1},  {{5, 54, 2}, 1},
        {{5, 67, 9, 1}, 9}, {{5, 67}, 0},    {{5, 70}, 11}, {{5, 25, 1}, 0},
        {{5, 30}, 0},       {{5}, 0},        {{}, 0},       {{5, 66, 4}, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PaddingOf(c.Command), c.Padding)
            << "command " << (c.Command.size() > 1 ? int(c.Command[1]) : -1);
    }
}
