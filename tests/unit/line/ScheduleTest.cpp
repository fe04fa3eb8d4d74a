/*
 * Tests the polling schedule built from a table of per-address weights, and the device table's
 * rules for types and weights. BuildMainSequence turns the weights into a sequence whose slot 0 is
 * unused, and its second argument adds to the slot count. PollWeight maps a table entry to the
 * number of slots it gets.
 */
#include "line/DeviceTable.h"
#include "line/LoopSchedule.h"

#include <gtest/gtest.h>

namespace {

// Starts every address at DEV_NONE, which PollWeight maps to 0, so only the addresses a test sets
// get slots.
TWeightTable Empty() {
    TWeightTable t;
    t.fill(DEV_NONE);
    return t;
}

TEST(LoopSchedule, WeightsSpreadOverTheSequence) {
    TWeightTable t = Empty();
    t[1] = 8;
    t[2] = 4;
    t[3] = 1;
    // The weights 8 + 4 + 1 plus 1 from the second argument give the 14 slots after slot 0.
    const auto seq = BuildMainSequence(t, 1);
    ASSERT_EQ(seq.size(), 15u); // S = 14, slot 0 unused
    const std::vector<std::uint8_t> expected = {0, 1, 2, 1, 3, 1, 2, 1, 128, 1, 2, 1, 0, 1, 2};
    EXPECT_EQ(seq, expected);
}

TEST(LoopSchedule, SilentDevicesPollWithWeightOneAndOthersNotAtAll) {
    TWeightTable t = Empty();
    t[5] = DEV_SILENT;
    t[6] = 0;   // known, not polled
    t[7] = 129; // not a weight
    const auto seq = BuildMainSequence(t, 0);
    EXPECT_EQ(seq, (std::vector<std::uint8_t>{0, 5}));
    EXPECT_EQ(PollWeight(DEV_NONE), 0);
    EXPECT_EQ(PollWeight(16), 16);
}

TEST(LoopSchedule, EveryDeviceGetsASlotOnAFullLine) {
    TWeightTable t = Empty();
    for (int a = 1; a <= 127; ++a) {
        t[a] = 16;
    }
    const auto seq = BuildMainSequence(t, 1);
    // This is 127 addresses of weight 16, plus one slot from the second argument, plus the unused
    // slot 0.
    EXPECT_EQ(seq.size(), 127u * 16 + 1 + 1);
    // There are 129 counters so that any value up to 128 in the sequence can be counted.
    std::array<int, 129> count{};
    for (std::size_t i = 1; i < seq.size(); ++i) {
        ++count[seq[i]];
    }
    for (int a = 1; a <= 127; ++a) {
        EXPECT_GE(count[a], 1) << a;
    }
}

TEST(DeviceTable, TypeSettingRules) {
    TDeviceTable table;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(table.IsLost(9));
    table.PostLostDevice.reset(9);
    // Address 9 starts out lost; setting TYPE_LOST keeps it lost without counting as an answer,
    // while a real type marks it answered.
    table.SetDeviceType(9, TYPE_LOST, t0);
    EXPECT_TRUE(table.IsLost(9));
    EXPECT_FALSE(table.HasAnswered(9));
    table.SetDeviceType(9, 4, t0);
    EXPECT_TRUE(table.HasAnswered(9));
    // Addresses 0 and 128 lie outside the 1 to 127 range: setting them is ignored, and their type
    // reads 0.
    table.SetDeviceType(0, 4, t0);
    table.SetDeviceType(128, 4, t0);
    EXPECT_EQ(table.GetDeviceType(0), 0);
    EXPECT_EQ(table.GetDeviceType(128), 0);
}

TEST(DeviceTable, WeightsByType) {
    struct Row {
        std::uint16_t Type;
        std::uint8_t Test;
        std::uint8_t Ident;
    };
    for (const Row r : {Row{0, 1, 1}, Row{4, 8, 8}, Row{6, 0, 0}, Row{13, 2, 1}, Row{14, 8, 4},
                        Row{15, 1, 4}, Row{16, 8, 4}}) {
        EXPECT_EQ(TDeviceTable::TestAddressWeight(r.Type, 3), r.Test) << r.Type;
        EXPECT_EQ(TDeviceTable::IdentificationWeight(r.Type), r.Ident) << r.Type;
    }
    // For type 40, which has no row, the test weight is the second argument and the identification
    // weight is 4.
    EXPECT_EQ(TDeviceTable::TestAddressWeight(40, 3), 3);
    EXPECT_EQ(TDeviceTable::IdentificationWeight(40), 4);
}

} // namespace
