/*
 * Unit tests for the console link layer. Marker and Append build a packet, Build adds the length
 * byte and a CRC-16 to form the raw frame, and Encode stuffs the start and escape bytes for the
 * wire, scrambling with a key when one is given. TReceiver reads the wire bytes back one at a time
 * as a state machine until it reaches RS_DONE or RS_ERROR. The tests cover the checksum, byte
 * stuffing, each receiver error, resynchronisation on a start byte, scrambling with a key table,
 * the MinMoreBytes read hint and the body size limit. Each test creates its own receiver, so no
 * state passes between tests.
 */
#include "line/ConsoleLink.h"

#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <vector>

using namespace ConsoleLink;

namespace {

// Copies only the first Size bytes of the encoder's fixed buffer, so comparisons ignore whatever
// lies beyond the encoded packet.
std::vector<std::uint8_t> Wire(const TWire& w) {
    return {w.Bytes.begin(), w.Bytes.begin() + static_cast<std::ptrdiff_t>(w.Size)};
}

// Builds a command packet from its marker for the given address and counter, with the body bytes
// appended after it.
TPacket Command(std::uint8_t addr, std::uint8_t counter, std::vector<std::uint8_t> body) {
    TPacket p = Marker(addr, counter, PT_COMMAND);
    p.Append(body);
    return p;
}

// Feeds the bytes one by one; returns the receiver's final state.
TReceiver::EState FeedAll(TReceiver& rx, const std::vector<std::uint8_t>& bytes) {
    // Starting at RS_IDLE means an empty byte list returns idle instead of an unset state.
    TReceiver::EState s = TReceiver::RS_IDLE;
    for (std::uint8_t b : bytes) {
        s = rx.Feed(b);
        // Stops at the first final state, so bytes after a finished or failed packet are never fed
        // and the caller sees the first packet only.
        if (s == TReceiver::RS_DONE || s == TReceiver::RS_ERROR) {
            break;
        }
    }
    return s;
}

} // namespace

// The nine-digit check string must give 0xBB3D, and an empty input gives the initial value 0.
TEST(ConsoleLink, Crc16IsArc) {
    std::string_view text = "123456789";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(Crc16(bytes), 0xBB3D);
    EXPECT_EQ(Crc16({}), 0);
}

// A poll without a body is five wire bytes: the 0xFF start byte, address 5, counter 0, the poll
// type and the marker checksum. None of these needs escaping.
TEST(ConsoleLink, PollToConsole5) {
    EXPECT_EQ(Wire(Encode(Marker(5, 0, PT_POLL), 0)),
              (std::vector<std::uint8_t>{0xFF, 0x05, 0x00, 0x01, 0x6B}));
}

// Build gives the unstuffed frame: four marker bytes, the body length, three body bytes and a
// CRC-16 over the length byte and body, low byte first. That makes 4 + 1 + 3 + 2 = 10 bytes.
TEST(ConsoleLink, CommandLayoutWithBodyChecksumLowByteFirst) {
    const TPacket p = Command(3, 9, {ConsoleLink::DT_CONSOLE_COMMAND, 9, 3});
    const TRaw raw = Build(p);
    ASSERT_EQ(raw.Size, 4u + 1 + 3 + 2);
    EXPECT_EQ(raw.Bytes[4], 3); // length of data type, nums and the command
    const std::uint16_t crc = Crc16(std::span<const std::uint8_t>(raw.Bytes.data() + 4, 4));
    EXPECT_EQ(raw.Bytes[8], crc & 0xFF);
    EXPECT_EQ(raw.Bytes[9], crc >> 8);
}

TEST(ConsoleLink, StuffingOfStartAndEscapeBytes) {
    // Counter 0xFF and a body holding 0xFE: both must be escaped.
    const TPacket p = Command(2, 0xFF, {7, 0xFE, 0xFF});
    // The counter 0xFF is the third wire byte, so it appears as the escape 0xFE followed by 0x01
    // at wire positions 2 and 3.
    const auto wire = Wire(Encode(p, 0));
    ASSERT_GE(wire.size(), 4u);
    EXPECT_EQ(wire[0], 0xFF);
    EXPECT_EQ(wire[1], 0x02);
    EXPECT_EQ(wire[2], 0xFE);
    EXPECT_EQ(wire[3], 0x01);
    // Starts at 1 because position 0 is the only place a start byte may appear.
    for (std::size_t i = 1; i < wire.size(); ++i) {
        EXPECT_NE(wire[i], 0xFF) << "start byte inside the frame at " << i;
    }
    TReceiver rx;
    ASSERT_EQ(FeedAll(rx, wire), TReceiver::RS_DONE);
    EXPECT_EQ(rx.Packet().Counter, 0xFF);
    EXPECT_EQ(
        std::vector<std::uint8_t>(rx.Packet().BodyView().begin(), rx.Packet().BodyView().end()),
        (std::vector<std::uint8_t>{7, 0xFE, 0xFF}));
}

// Each case runs in a fresh receiver and must end in RS_ERROR with the listed reason.
TEST(ConsoleLink, ReceiverErrors) {
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        ELinkResult Error;
    };
    auto poll = Wire(Encode(Marker(5, 0, PT_POLL), 0));
    auto badMarker = poll;
    // Index 4 of a poll is its marker checksum, so flipping one of its bits breaks only the marker
    // check.
    badMarker[4] ^= 0x01;
    auto cmd = Wire(Encode(Command(4, 1, {7, 1, 3}), 0));
    auto badBody = cmd;
    // Corrupts the second-last wire byte, so the marker still passes and only the body checksum
    // can fail.
    badBody[badBody.size() - 2] ^= 0x10;
    const TCase cases[] = {
        {"escape followed by 03", {0xFF, 0x05, 0xFE, 0x03}, LR_FRAMING},
        {"marker checksum", badMarker, LR_MARKER_CRC},
        {"body checksum", badBody, LR_BODY_CRC},
        {"unknown type", {0xFF, 0x05, 0x00, 0x03}, LR_TYPE},
        {"length zero", {0xFF, 0x05, 0x00, 0x04, 0x00, 0x00}, LR_LENGTH},
    };
    for (const auto& c : cases) {
        TReceiver rx;
        EXPECT_EQ(FeedAll(rx, c.Bytes), TReceiver::RS_ERROR) << c.Name;
        EXPECT_EQ(rx.Error(), c.Error) << c.Name;
    }
}

// The 0xFF inside the garbage abandons the unfinished packet, and the next 0xFF starts the
// complete poll for address 7 with counter 3.
TEST(ConsoleLink, StartByteResynchronises) {
    // Garbage, a half packet, then a whole poll: the poll is read.
    std::vector<std::uint8_t> bytes{0x12, 0x34, 0xFF, 0x05, 0x00};
    const auto poll = Wire(Encode(Marker(7, 3, PT_POLL), 0));
    bytes.insert(bytes.end(), poll.begin(), poll.end());
    TReceiver rx;
    ASSERT_EQ(FeedAll(rx, bytes), TReceiver::RS_DONE);
    EXPECT_EQ(rx.Packet().Addr, 7);
    EXPECT_EQ(rx.Packet().Counter, 3);
}

// Scramble works in place on the raw frame. Byte 1 and the length byte at index 4 stay clear,
// while byte 2 and most bytes after the length change. A receiver given the same key table must
// decode the encoded packet and report that it was scrambled.
TEST(ConsoleLink, ScrambledRoundTripAndTheLengthByteStaysClear) {
    TKeys keys{};
    // Only the entry for address 9 is set.
    keys[9] = 0x5C;
    TPacket p = Marker(9, 0x41, PT_DATA);
    p.Append(std::vector<std::uint8_t>{2, 4, 17, 1, 12, 30, 5, 3, 6, 24});
    TRaw clear = Build(p);
    TRaw scrambled = clear;
    Scramble(scrambled, keys[9]);
    EXPECT_EQ(scrambled.Bytes[0], 0x89);
    EXPECT_EQ(scrambled.Bytes[1], clear.Bytes[1]);
    EXPECT_EQ(scrambled.Bytes[4], clear.Bytes[4]);
    EXPECT_NE(scrambled.Bytes[2], clear.Bytes[2]);
    int differ = 0;
    // Counts the changed bytes after the length byte, that is the ten body bytes plus the two
    // checksum bytes.
    for (std::size_t i = 5; i < clear.Size; ++i) {
        differ += scrambled.Bytes[i] != clear.Bytes[i];
    }
    EXPECT_GT(differ, 5);

    TReceiver rx(&keys);
    ASSERT_EQ(FeedAll(rx, Wire(Encode(p, keys[9]))), TReceiver::RS_DONE);
    EXPECT_TRUE(rx.WasScrambled());
    EXPECT_EQ(rx.Packet().Addr, 9);
    EXPECT_EQ(rx.Packet().DataType(), 2);
    EXPECT_EQ(rx.Packet().BodySize, p.BodySize);

    // With the wrong key the body checksum fails instead of giving a wrong packet. (The
    // marker alone cannot tell: mask steps and CRC-8 are both linear.)
    TKeys wrong{};
    // Only bit 4 of the receiver's key differs from the encoder's key.
    wrong[9] = 0x5C ^ 0x10;
    TReceiver rx2(&wrong);
    EXPECT_EQ(FeedAll(rx2, Wire(Encode(p, keys[9]))), TReceiver::RS_ERROR);
}

// Reads like a caller that asks for exactly MinMoreBytes each time, passes that many bytes to the
// span overload of Feed and advances by the count Feed reports as used. Each of 200 random packets
// must end at RS_DONE with the read position exactly at the wire length.
TEST(ConsoleLink, MinMoreBytesNeverAsksPastThePacket) {
    // Reading exactly MinMoreBytes at a time must end right at the packet's last byte.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        TKeys keys{};
        const std::uint8_t addr = static_cast<std::uint8_t>(1 + random() % 127);
        // About one round in three uses key 0 and the rest a random key byte, so both paths are
        // covered.
        keys[addr] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
        TPacket p = Marker(addr, static_cast<std::uint8_t>(random()), PT_DATA);
        const std::size_t n = 1 + random() % 40;
        for (std::size_t i = 0; i < n; ++i) {
            // Roughly one byte in four is 0xFE or 0xFF, so escapes occur throughout the body and
            // change the wire length unpredictably.
            p.Append(static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFE + random() % 2 : random()));
        }
        const auto wire = Wire(Encode(p, keys[addr]));
        TReceiver rx(&keys);
        std::size_t pos = 0;
        TReceiver::EState s = TReceiver::RS_IDLE;
        while (s != TReceiver::RS_DONE && s != TReceiver::RS_ERROR) {
            const std::size_t want = rx.MinMoreBytes();
            // The hint must never ask for bytes beyond the end of the encoded packet.
            ASSERT_LE(pos + want, wire.size()) << "round " << round;
            std::size_t used = 0;
            s = rx.Feed(std::span<const std::uint8_t>(wire.data() + pos, want), used);
            pos += used;
        }
        ASSERT_EQ(s, TReceiver::RS_DONE) << "round " << round;
        EXPECT_EQ(pos, wire.size());
        EXPECT_EQ(rx.Packet().BodySize, n);
    }
}

// A body holds at most 255 bytes: appending 255 succeeds, one more is refused, and the size stays
// at 255.
TEST(ConsoleLink, OversizeBodyIsRefused) {
    TPacket p;
    std::vector<std::uint8_t> big(255, 1);
    EXPECT_TRUE(p.Append(big));
    EXPECT_FALSE(p.Append(std::uint8_t{1}));
    EXPECT_EQ(p.BodySize, 255);
    // The longest packet, every byte escaped, still fits the 600 wire bytes.
    TPacket q = Marker(1, 1, PT_DATA);
    // Each of the 255 body bytes of 0xFF must be escaped, so the wire exceeds 510 bytes, and the
    // receiver must still read it whole.
    q.Append(std::vector<std::uint8_t>(255, 0xFF));
    const auto wire = Wire(Encode(q, 0));
    ASSERT_GT(wire.size(), 510u);
    TReceiver rx;
    ASSERT_EQ(FeedAll(rx, wire), TReceiver::RS_DONE);
    EXPECT_EQ(rx.Packet().BodySize, 255);
}
