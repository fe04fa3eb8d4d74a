/*
 * Tests for the console table helpers that turn console link packets into table state and records.
 * They cover counter stepping, parsing type, connected-device and device answers into a TTpPKU,
 * the enlargement rule, checking event time stamps against the current time, parsing events of
 * three data types, and the answer record of a translated command. Packets are built with
 * ConsoleLink::Marker and Append, and times with EncodeDateTime, so each test controls every byte
 * it passes in.
 */
#include "line/ConsoleTable.h"

#include <gtest/gtest.h>
#include <vector>

using namespace ConsoleTable;
using ConsoleLink::TPacket;

namespace {

// TDateTime counts in days, so one minute is 1/1440 of a unit. The same reasoning gives 999 ms as
// 999/86400000 below.
constexpr double OneMinute = 1.0 / (24 * 60);

// Builds a data packet from console 4 with counter 17, with the data type byte first and then the
// remaining bytes.
TPacket EventPacket(std::uint8_t dataType, std::vector<std::uint8_t> after) {
    TPacket p = ConsoleLink::Marker(4, 17, ConsoleLink::PT_DATA);
    p.Append(dataType);
    p.Append(after);
    return p;
}

// Packs a time in the six-byte order the console uses: hour, minute, second, day, month, then the
// year less 2000.
std::vector<std::uint8_t> Stamp(const TDateTimeParts& t) {
    return {static_cast<std::uint8_t>(t.Hour),   static_cast<std::uint8_t>(t.Minute),
            static_cast<std::uint8_t>(t.Second), static_cast<std::uint8_t>(t.Day),
            static_cast<std::uint8_t>(t.Month),  static_cast<std::uint8_t>(t.Year - 2000)};
}

} // namespace

// The counter runs from 1 to 255 and skips 0, so both 255 and 0 step to 1.
TEST(ConsoleTable, CounterWrapsFrom255To1) {
    EXPECT_EQ(NextCounter(1), 2);
    EXPECT_EQ(NextCounter(254), 255);
    EXPECT_EQ(NextCounter(255), 1);
    EXPECT_EQ(NextCounter(0), 1);
}

// The third argument is the packet length. With 5 the version is one byte; with 6 it is two bytes,
// low byte first, so 0xC9, 0x00 gives 201. Length 6 with only two bytes is refused.
TEST(ConsoleTable, TypeAnswerVersionWidthFollowsLength) {
    TTpPKU pku;
    ASSERT_TRUE(ApplyTypeAnswer(pku, std::vector<std::uint8_t>{50, 0x2A}, 5));
    EXPECT_EQ(pku.PKUtype, 50);
    EXPECT_EQ(pku.Version, 0x2A);
    ASSERT_TRUE(ApplyTypeAnswer(pku, std::vector<std::uint8_t>{51, 0xC9, 0x00}, 6));
    EXPECT_EQ(pku.PKUtype, 51);
    EXPECT_EQ(pku.Version, 201);
    EXPECT_FALSE(ApplyTypeAnswer(pku, std::vector<std::uint8_t>{51, 1}, 6));
}

// The answer carries two 16-byte bitmaps in which bit n of byte k stands for address 8k + n.
// Addresses that are present but not identified are returned to be queried. A device found only in
// the second map gets HF_SECOND. An identified device that is still present keeps its flags, and
// one absent from both maps is cleared.
TEST(ConsoleTable, ConnectedBitmapsHookAndUnhook) {
    TTpPKU pku;
    // Device 3 was identified earlier and is still there; 9 was identified and is gone.
    pku.hooking[3].Flags = THookEntry::HF_FIRST | THookEntry::HF_IDENTIFIED;
    pku.hooking[9].Flags = THookEntry::HF_FIRST | THookEntry::HF_IDENTIFIED;
    std::vector<std::uint8_t> maps(32, 0);
    maps[0] = 1 << 3;      // 3 in the first bitmap
    maps[16 + 1] = 1 << 2; // 10 in the second bitmap
    maps[15] = 1 << 7;     // 127 in the first bitmap
    bool ok = false;
    const auto ask = ApplyConnected(pku, maps, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ask, (std::vector<std::uint8_t>{10, 127}));
    EXPECT_EQ(pku.hooking[10].Flags, THookEntry::HF_SECOND);
    EXPECT_EQ(pku.hooking[10].Present, 1);
    EXPECT_TRUE(pku.hooking[3].Identified());
    EXPECT_EQ(pku.hooking[9].Flags, 0);
    EXPECT_EQ(pku.hooking[9].Present, 0);
    EXPECT_TRUE(pku.IsQueryConnDevice);

    // Fewer than the 32 bitmap bytes makes the call report failure through ok.
    ApplyConnected(pku, std::vector<std::uint8_t>(31, 0), ok);
    EXPECT_FALSE(ok);
}

// A device answer carries address, type and version. Length 7 reads a two-byte version, low byte
// first, so 0x6E, 0x00 gives 110, and length 6 reads one byte. Address 200 is refused and 0
// returned.
TEST(ConsoleTable, DeviceAnswer) {
    TTpPKU pku;
    EXPECT_EQ(ApplyDeviceAnswer(pku, std::vector<std::uint8_t>{12, 4, 0x6E, 0x00}, 7), 12);
    EXPECT_EQ(pku.hooking[12].Type, 4);
    EXPECT_EQ(pku.hooking[12].Version, 110u);
    EXPECT_TRUE(pku.hooking[12].Identified());
    EXPECT_EQ(ApplyDeviceAnswer(pku, std::vector<std::uint8_t>{13, 1, 99}, 6), 13);
    EXPECT_EQ(pku.hooking[13].Version, 99u);
    EXPECT_EQ(ApplyDeviceAnswer(pku, std::vector<std::uint8_t>{200, 1, 99}, 6), 0);
}

// NeedsEnlargement is true for 120 to 123 and for 201, and false just outside both ranges.
// Enlargement returns 0 for the last input.
TEST(ConsoleTable, Enlargement) {
    EXPECT_TRUE(NeedsEnlargement(120));
    EXPECT_TRUE(NeedsEnlargement(123));
    EXPECT_TRUE(NeedsEnlargement(201));
    EXPECT_FALSE(NeedsEnlargement(124));
    EXPECT_FALSE(NeedsEnlargement(119));
    EXPECT_FALSE(NeedsEnlargement(202));
    EXPECT_EQ(Enlargement(std::vector<std::uint8_t>{5, 29}), 14u);
    EXPECT_EQ(Enlargement(std::vector<std::uint8_t>{5, 45, 1}), 7u);
    EXPECT_EQ(Enlargement(std::vector<std::uint8_t>{5, 67, 9, 1}), 9u);
    EXPECT_EQ(Enlargement(std::vector<std::uint8_t>{5, 70}), 11u);
    EXPECT_EQ(Enlargement(std::vector<std::uint8_t>{5, 25, 1}), 0u);
}

// EventTime keeps a valid stamp and adds 999 ms to it. An impossible date, a zero month and year,
// an hour above 63 or a stamp 15 minutes ahead all fall back to the current time, while 5 minutes
// ahead is kept.
TEST(ConsoleTable, EventTimes) {
    const TDateTime now = EncodeDateTime(2024, 3, 1, 12, 0, 0);
    const TDateTimeParts earlier{2024, 3, 1, 11, 58, 30, 0};
    const TDateTime earlierT = EncodeDateTime(2024, 3, 1, 11, 58, 30, 999);
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Stamp;
        TDateTime Expected;
    };
    // Builds the stamp for now shifted forward by the given number of minutes.
    auto ahead = [&](int minutes) { return Stamp(DecodeDateTime(now + minutes * OneMinute)); };
    const TCase cases[] = {
        {"valid stamp keeps its time with 999 ms", Stamp(earlier), earlierT},
        {"29 February of a non-leap year", {10, 0, 0, 29, 2, 23}, now},
        {"year and month both zero", {10, 0, 0, 1, 0, 0}, now},
        {"hour byte above 63", {64, 0, 0, 1, 3, 24}, now},
        {"15 minutes ahead", ahead(15), now},
        {"5 minutes ahead is kept", ahead(5), now + 5 * OneMinute + 999.0 / 86400000},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(EventTime(c.Stamp, now), c.Expected, 1e-8) << c.Name;
    }
}

// Data types 2 and 4 share one layout: device, event, data bytes, then the six-byte stamp, so four
// bytes before the stamp leave two data bytes. Type 6 skips one unused byte and takes the
// reception time instead of a stamp.
TEST(ConsoleTable, EventLayoutsOfTheThreeDataTypes) {
    const TDateTime now = EncodeDateTime(2024, 3, 1, 12, 0, 0);
    // New event: device 7, event 33, two data bytes, stamped.
    std::vector<std::uint8_t> after{7, 33, 1, 2};
    for (auto b : Stamp({2024, 3, 1, 11, 0, 0, 0})) {
        after.push_back(b);
    }
    TStructEventFromPKU ev = ParseEvent(EventPacket(2, after), now);
    EXPECT_EQ(ev.AdrPku, 4);
    EXPECT_EQ(ev.tpData, 2);
    EXPECT_EQ(ev.DataBody.Addr, 7);
    EXPECT_EQ(ev.DataBody.Ev, 33);
    EXPECT_EQ(ev.DataBody.Data.AsBytes(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_NEAR(ev.DataBody.DateTime, EncodeDateTime(2024, 3, 1, 11, 0, 0, 999), 1e-8);
    EXPECT_EQ(ev.Marker.Data, 17);

    // Old event: same layout.
    ev = ParseEvent(EventPacket(4, after), now);
    EXPECT_EQ(ev.tpData, 4);
    EXPECT_EQ(ev.DataBody.Ev, 33);

    // Initiative: unused byte, device, code, data; reception time.
    ev = ParseEvent(EventPacket(6, {0, 9, 14, 1, 2, 3, 4, 5}), now);
    EXPECT_EQ(ev.DataBody.Addr, 9);
    EXPECT_EQ(ev.DataBody.Ev, 14);
    EXPECT_EQ(ev.DataBody.Data.AsBytes(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ev.DataBody.DateTime, now);

    // Too short: only the console and the data type.
    ev = ParseEvent(EventPacket(2, {7, 33, 1}), now);
    EXPECT_EQ(ev.AdrPku, 4);
    EXPECT_EQ(ev.tpData, 2);
    EXPECT_EQ(ev.DataBody.Addr, 0);
    EXPECT_EQ(ev.DataBody.DateTime, 0);
}

// TStringBytes is indexed from 1. The record is four header bytes, then the data length at index 5
// and the six data bytes from index 6, for 11 bytes in all.
TEST(ConsoleTable, AnswerRecordOfATranslatedCommand) {
    TPacket p = ConsoleLink::Marker(4, 8, ConsoleLink::PT_DATA);
    p.Append(std::vector<std::uint8_t>{10, 21, 12, 0, 0x10, 0x20});
    const TStringBytes record = AnswerRecord(p);
    ASSERT_EQ(record.Size(), 4u + 1 + 6);
    EXPECT_EQ(record[1], 4);
    EXPECT_EQ(record[5], 6); // lData
    EXPECT_EQ(record[6], 10);
    EXPECT_EQ(record[7], 21); // nums
    EXPECT_EQ(record[8], 12); // device address under the console
    // The device's answer: lData - 3 bytes after the address.
    EXPECT_EQ(record[9], 0);
    EXPECT_EQ(record[11], 0x20);
}
