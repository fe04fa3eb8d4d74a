// The monitor's reading of frames, from frames written out by hand after the protocol's
// layout (checksums worked out separately): address, code and name, data, checksum
// verdict, short frames, unknown codes and scrambled bodies with and without the key.

#include "line/LineMonitorFrame.h"

#include "line/CommVeltaAbstract.h"
#include "line/CommandNames.h"
#include "line/CommandTable.h"
#include "line/LineMonitor.h"
#include "line/LineMonitorText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Key 0x2A on address 3, key byte 0x11: mask 0x3B.
constexpr int Mask3 = 0x2A ^ 0x11;

// Checks how the line monitor reads and records frames. A table of hand-written wire frames is run
// through DecodeFrame and compared field by field. Further tests cover which codes the command
// table knows, the mask an answer is read with, the session key recovered from a request, and the
// printed text line and timestamp. The last tests cover the bounded ring that TLineMonitor fills
// from Sent and Received and empties with Take. A mask of 0 means in clear, and UnknownMask means
// scrambled with a key that is not held.
struct TFrameCase {
    const char* What;
    Bytes Wire;
    EFrameDir Dir;
    // Mask handed to DecodeFrame: 0 for a frame in clear, Mask3 when the key is held, UnknownMask
    // when the body cannot be unscrambled.
    int Mask;
    int Address;
    // Expected code, or -1 when the frame stops before its code or its body stays scrambled; Name
    // is empty whenever the code has no name.
    int Code;
    const char* Name;
    // Bytes between the code and the checksum; for a frame that is cut or longer than its length
    // byte, everything after the code is expected as data and CrcOk is false.
    Bytes Data;
    bool CrcOk;
    // False both for a cut frame and for one with bytes past its length byte.
    bool Complete;
    bool Scrambled;
};

// clang-format off
const TFrameCase FrameCases[] = {
    // what, wire, direction, mask, address, code, name, data, crc ok, complete, scrambled
    {"type query (the protocol's own example)", {0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67},
     FD_TX, 0, 5, 13, "type query", {0x00, 0x00}, true, true, false},
    {"poll", {0x03, 0x06, 0x00, 0x01, 0x00, 0x01, 0x30},
     FD_TX, 0, 3, 1, "poll", {0x00, 0x01}, true, true, false},
    {"answer without an event", {0x03, 0x05, 0x02, 0x00, 0x00, 0x80},
     FD_RX, 0, 3, 2, "no event", {0x00, 0x00}, true, true, false},
    {"event answer", {0x03, 0x07, 0x04, 0x10, 0x20, 0x30, 0x40, 0x1A},
     FD_RX, 0, 3, 4, "event", {0x10, 0x20, 0x30, 0x40}, true, true, false},
    {"type answer", {0x05, 0x06, 0x00, 0x19, 0x78, 0x00, 0x73},
     FD_RX, 0, 5, 0, "type and version", {0x19, 0x78, 0x00}, true, true, false},
    {"bad checksum", {0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x68},
     FD_TX, 0, 5, 13, "type query", {0x00, 0x00}, false, true, false},
    {"answer with a bad checksum", {0x03, 0x05, 0x02, 0x00, 0x00, 0x81},
     FD_RX, 0, 3, 2, "no event", {0x00, 0x00}, false, true, false},
    {"cut after the command", {0x05, 0x06, 0x00, 0x0D},
     FD_TX, 0, 5, 13, "type query", {}, false, false, false},
    {"cut inside the data", {0x05, 0x06, 0x00, 0x19, 0x78},
     FD_RX, 0, 5, 0, "type and version", {0x19, 0x78}, false, false, false},
    {"longer than its length byte", {0x03, 0x05, 0x02, 0x00, 0x00, 0x80, 0x00},
     FD_RX, 0, 3, 2, "no event", {0x00, 0x00, 0x80, 0x00}, false, false, false},
    {"address and length only", {0x05, 0x06},
     FD_TX, 0, 5, -1, "", {}, false, false, false},
    {"unknown command", {0x05, 0x06, 0x00, 0x63, 0x00, 0x00, 0x36},
     FD_TX, 0, 5, 99, "", {0x00, 0x00}, true, true, false},
    {"unknown answer", {0x05, 0x05, 0x63, 0x01, 0x02, 0x6A},
     FD_RX, 0, 5, 99, "", {0x01, 0x02}, true, true, false},
    {"scrambled request, key held", {0x83, 0x06, 0x11, 0x22, 0x3A, 0x3B, 0x17},
     FD_TX, Mask3, 3, 25, "read loop state", {0x01, 0x00}, true, true, false},
    {"scrambled answer, key held", {0x83, 0x06, 0x21, 0x3A, 0x3E, 0x3C, 0x88},
     FD_RX, Mask3, 3, 26, "loop state", {0x01, 0x05, 0x07}, true, true, false},
    {"scrambled answer, key unknown", {0x83, 0x06, 0x21, 0x3A, 0x3E, 0x3C, 0x88},
     FD_RX, UnknownMask, 3, -1, "", {0x21, 0x3A, 0x3E, 0x3C}, true, true, true},
    {"scrambled request, key unknown", {0x83, 0x06, 0x11, 0x22, 0x3A, 0x3B, 0x17},
     FD_TX, UnknownMask, 3, -1, "", {0x22, 0x3A, 0x3B}, true, true, true},
    // Bit 7 without a key byte: the key offer keeps the bit, its body is in clear.
    {"bit 7 with key byte 0", {0x83, 0x06, 0x00, 0x11, 0x2A, 0x2A, 0xB5},
     FD_TX, UnknownMask, 3, 17, "set key", {0x2A, 0x2A}, true, true, false},
};
// clang-format on

class FrameDecoding : public ::testing::TestWithParam<TFrameCase> {};

TEST_P(FrameDecoding, ReadsTheFieldsOfTheFrame) {
    const TFrameCase& c = GetParam();
    // For the scrambled answer with the key held, each byte after the length is XORed with Mask3
    // (0x3B): 0x21 gives code 0x1A (26), and 0x3A 0x3E 0x3C give data 01 05 07. The same wire
    // expects crc ok with and without the key, so the checksum verdict does not depend on the
    // mask.
    const TDecodedFrame d = DecodeFrame(c.Wire, c.Dir, c.Mask);
    EXPECT_EQ(d.Address, c.Address);
    EXPECT_EQ(d.Code, c.Code);
    // Name is turned into a std::string so that the comparison is by content, including the empty
    // name of an unknown code.
    EXPECT_EQ(std::string(d.Name), c.Name);
    EXPECT_EQ(d.Data, c.Data);
    EXPECT_EQ(d.CrcOk, c.CrcOk);
    EXPECT_EQ(d.Complete, c.Complete);
    EXPECT_EQ(d.Scrambled, c.Scrambled);
}

// Each table row runs as its own test, named after its What text.
INSTANTIATE_TEST_SUITE_P(Frames, FrameDecoding, ::testing::ValuesIn(FrameCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.What; *p != 0; ++p) {
                                 // gtest accepts only letters, digits and underscores in test
                                 // names, so spaces, parentheses and every other character become
                                 // '_'. The cast keeps bytes above 127 from reaching isalnum as
                                 // negative values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// The three frames differ only in the code byte, so KnownCode depends on the code alone.
TEST(FrameDecoding, KnownCodeFollowsTheCommandTable) {
    // Command 15 has rows, 99 has none; 64 lies in the table's gap.
    EXPECT_TRUE(DecodeFrame(Bytes{0x05, 0x06, 0x00, 0x0F, 0, 0, 0}, FD_TX, 0).KnownCode);
    EXPECT_FALSE(DecodeFrame(Bytes{0x05, 0x06, 0x00, 0x40, 0, 0, 0}, FD_TX, 0).KnownCode);
    EXPECT_FALSE(DecodeFrame(Bytes{0x05, 0x06, 0x00, 0x63, 0, 0, 0}, FD_TX, 0).KnownCode);
}

TEST(FrameDecoding, NamedCommandsOutsideTheCommandTableAreTheOpenOnes) {
    // The reader and sensor reads and the loader query are answered with codes the table
    // does not check; every other named command has rows.
    std::set<int> withoutRows;
    // Every named command must have a non-empty name. The codes without table rows are compared as
    // a whole set, so adding a named command without rows, or giving rows to 71, 83 or 87, fails
    // here.
    for (const TCodeName& n : CommandTable::CommandNames()) {
        EXPECT_FALSE(n.Name.empty());
        if (!CommandTable::HasRows(n.Code)) {
            withoutRows.insert(n.Code);
        }
    }
    EXPECT_EQ(withoutRows, (std::set<int>{71, 83, 87}));
}

struct TMaskCase {
    std::uint8_t Answer, Request, RequestMask;
    int Expected;
};

TEST(FrameDecoding, AnswerMaskFollowsItsRequest) {
    const TMaskCase cases[] = {
        {0x03, 0x03, 0, 0},           // both in clear
        {0x83, 0x83, 0x3B, 0x3B},     // scrambled exchange with our key
        {0x03, 0x83, 0x3B, 0x3B},     // the answer is unscrambled with the request's mask anyway
        {0x83, 0x03, 0, UnknownMask}, // the device scrambles with a key we do not hold
        {0x83, 0x83, 0, 0},           // the key offer keeps bit 7 with no mask
    };
    for (const TMaskCase& c : cases) {
        // The bytes are streamed as ints because a std::uint8_t would print as a character.
        EXPECT_EQ(AnswerFrameMask(c.Answer, c.Request, c.RequestMask), c.Expected)
            << int(c.Answer) << " " << int(c.Request);
    }
}

// The key is the mask XORed with the key byte of a scrambled request: in the first case 0x3B ^
// 0x11 gives 0x2A, and with mask 0 the key byte itself comes back. Answers, an unknown mask, a
// zero key byte, an address without bit 7 and a frame too short to hold a key byte all give -1.
TEST(FrameDecoding, RequestSessionKeyIsTheMaskXorTheKeyByte) {
    const struct {
        const char* What;
        Bytes Wire;
        EFrameDir Dir;
        int Mask;
        int Key;
    } cases[] = {
        {"scrambled with key 0x2A", {0x83, 0x06, 0x11, 0x22, 0x3A, 0x3B, 0x17}, FD_TX, Mask3, 0x2A},
        {"key equal to the key byte", {0x83, 0x06, 0x2A, 0x19, 0x01, 0x00, 0x00}, FD_TX, 0, 0x2A},
        {"in clear", {0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67}, FD_TX, 0, -1},
        {"bit 7 without a key byte", {0x83, 0x06, 0x00, 0x11, 0x2A, 0x2A, 0xB5}, FD_TX, 0, -1},
        {"key byte without bit 7", {0x03, 0x06, 0x11, 0x19, 0x01, 0x00, 0x00}, FD_TX, 0, -1},
        {"an answer", {0x83, 0x06, 0x21, 0x3A, 0x3E, 0x3C, 0x88}, FD_RX, Mask3, -1},
        {"a mask not known", {0x83, 0x06, 0x11, 0x22, 0x3A, 0x3B, 0x17}, FD_TX, UnknownMask, -1},
        {"address only", {0x83}, FD_TX, Mask3, -1},
    };
    for (const auto& c : cases) {
        TMonitorFrame f;
        f.Dir = c.Dir;
        f.Mask = c.Mask;
        // Size tells how many of the copied bytes belong to the frame, so the one-byte case stays
        // one byte long.
        f.Size = static_cast<std::uint16_t>(c.Wire.size());
        std::copy(c.Wire.begin(), c.Wire.end(), f.Bytes.begin());
        EXPECT_EQ(RequestSessionKey(f), c.Key) << c.What;
    }
}

TEST(FrameDecoding, TextLineShowsDirectionAddressNameDataVerdictAndLatency) {
    TMonitorFrame f;
    f.Dir = FD_RX;
    f.LatencyUs = 4210;
    const Bytes wire{0x05, 0x06, 0x00, 0x19, 0x78, 0x00, 0x73};
    std::copy(wire.begin(), wire.end(), f.Bytes.begin());
    f.Size = static_cast<std::uint16_t>(wire.size());
    // The last six digits of the wall time, 004211, are the microseconds printed after the
    // seconds' dot.
    f.WallUs = 1'700'000'000'004'211;
    const std::string line = FrameLine(f, DecodeFrame(f.View(), f.Dir, 0));
    // Only substrings are checked, since the date and time before the fraction depend on the local
    // time zone.
    EXPECT_NE(line.find(".004211 rx   5   0 type and version"), std::string::npos) << line;
    EXPECT_NE(line.find(" 19 78 00  crc ok  latency 4210 us"), std::string::npos) << line;
}

TEST(FrameDecoding, LocalTimeHasMicroseconds) {
    const std::string t = LocalIsoTime(1'700'000'000'000'007);
    // The length is 10 for the date, 1 for T, 8 for the time, and 7 for the dot and six digits, so
    // 7 us shows as .000007 with leading zeros.
    ASSERT_EQ(t.size(), 26u) << t;
    EXPECT_EQ(t[10], 'T');
    EXPECT_EQ(t.substr(19), ".000007");
}

// ---- the monitor's ring ----

LineFrames::TSealedRequest Sealed(Bytes wire, std::uint8_t mask = 0) {
    // Builds a sealed request as the monitor receives it: the wire bytes are appended one by one
    // and the mask goes into Info, with the default 0 meaning in clear.
    LineFrames::TSealedRequest r;
    for (std::uint8_t b : wire) {
        r.Wire += b;
    }
    r.Info.Mask = mask;
    return r;
}

TEST(LineMonitorRing, KeepsFramesInOrderWithAnswerLatency) {
    // Room for eight frames; only two are stored here.
    TLineMonitor monitor(8);
    const auto request = Sealed({0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67});
    TPortDC dc; // 9600 baud: 7 bytes take about 7.3 ms on the wire
    monitor.Sent(request, dc);
    const Bytes answer{0x05, 0x06, 0x00, 0x19, 0x78, 0x00, 0x73};
    monitor.Received(answer, request);
    monitor.Received({}, request); // nothing read: no frame
    std::vector<TMonitorFrame> frames;
    // Take moves every held frame into the vector and returns their count, so the second Take at
    // the end finds none.
    ASSERT_EQ(monitor.Take(frames), 2u);
    EXPECT_EQ(frames[0].Dir, FD_TX);
    EXPECT_EQ(frames[1].Dir, FD_RX);
    EXPECT_EQ(Bytes(frames[1].View().begin(), frames[1].View().end()), answer);
    EXPECT_LE(frames[0].MonoUs, frames[1].MonoUs);
    EXPECT_EQ(frames[1].WallUs - frames[0].WallUs, frames[1].MonoUs - frames[0].MonoUs);
    // A request carries no latency, and -1 marks that.
    EXPECT_EQ(frames[0].LatencyUs, -1);
    // Read at once, the answer ends before the request has left the wire: latency 0.
    EXPECT_GE(frames[1].LatencyUs, 0);
    EXPECT_EQ(monitor.Take(frames), 0u);
}

TEST(LineMonitorRing, AFullRingCountsDroppedFramesAndKeepsTheOldest) {
    // Room for four frames with seven sent: the frames for addresses 1 to 4 stay, and 5, 6 and 7
    // are dropped and counted.
    TLineMonitor monitor(4);
    int readyCalls = 0;
    monitor.OnReady = [&] { ++readyCalls; };
    for (std::uint8_t a = 1; a <= 7; ++a) {
        monitor.Sent(Sealed({a, 0x06, 0x00, 0x01, 0x00, 0x01, 0x00}), TPortDC{});
    }
    EXPECT_EQ(monitor.Dropped(), 3u);
    EXPECT_EQ(readyCalls, 1); // only when the ring was empty
    std::vector<TMonitorFrame> frames;
    ASSERT_EQ(monitor.Take(frames), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The first wire byte is the address set by the send loop, 1 to 4 in order.
        EXPECT_EQ(frames[i].Bytes[0], i + 1);
    }
    // Take has emptied the ring, so this send calls OnReady a second time.
    monitor.Sent(Sealed({9, 0x06, 0x00, 0x01, 0x00, 0x01, 0x00}), TPortDC{});
    EXPECT_EQ(readyCalls, 2);
    frames.clear();
    ASSERT_EQ(monitor.Take(frames), 1u);
    EXPECT_EQ(frames[0].Bytes[0], 9);
}

TEST(LineMonitorRing, AnswerToARequestInClearWithBit7IsMarkedScrambled) {
    TLineMonitor monitor(4);
    // The request is sealed in clear with mask 0, but the answer comes back with bit 7 set on its
    // address byte.
    const auto request = Sealed({0x03, 0x06, 0x00, 0x01, 0x00, 0x01, 0x30});
    monitor.Sent(request, TPortDC{});
    monitor.Received(Bytes{0x83, 0x06, 0x21, 0x3A, 0x3E, 0x3C, 0x88}, request);
    std::vector<TMonitorFrame> frames;
    ASSERT_EQ(monitor.Take(frames), 2u);
    // As in AnswerFrameMask, an answer with bit 7 to a request without a mask gets UnknownMask,
    // and decoding with that mask reports Scrambled.
    EXPECT_EQ(frames[1].Mask, UnknownMask);
    EXPECT_TRUE(DecodeFrame(frames[1].View(), FD_RX, frames[1].Mask).Scrambled);
}

} // namespace
