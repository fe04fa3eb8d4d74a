/*
 * Tests for the line frame layer, which builds, scrambles and seals device requests and checks
 * their answers. A request is address, length, key byte, command, data and a CRC-8 over all of
 * them, with the length byte equal to the byte count before the CRC. Scrambling sets bit 7 of the
 * address and XORs command and data with a mask made from the device key's low byte and the key
 * byte. An answer is address, length, code, data and CRC. DeviceFrames plays the device side, so
 * requests and answers can be run end to end.
 */
#include "line/LineFrames.h"

#include "DeviceFrames.h"
#include "line/CommandTable.h"
#include "line/Crc8.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

using namespace LineFrames;

namespace {

std::vector<std::uint8_t> Bytes(const TStringBytes& s) {
    return s.AsBytes();
}

std::span<const std::uint8_t> AsSpan(const std::vector<std::uint8_t>& v) {
    return v;
}

// Appends the frame's CRC-8 as its last byte, as a sealed wire frame ends.
std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> frame) {
    frame.push_back(Crc8::Compute(frame));
    return frame;
}

// Builds a minimal TRequestInfo for CheckAnswer, with Length 6 to match a six-byte request.
TRequestInfo Info(std::uint8_t address, std::uint8_t command, std::uint8_t mask = 0) {
    TRequestInfo info;
    info.Address = address;
    info.Command = command;
    info.Mask = mask;
    info.Length = 6;
    return info;
}

} // namespace

// The check string value and two table entries pin the checksum's polynomial and bit order. The
// type query's checksum, 0x67, is the one expected on the wire in the next test.
TEST(Crc8, KnownValues) {
    std::string_view text = "123456789";
    EXPECT_EQ(
        Crc8::Compute(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
        0xA1);
    const std::vector<std::uint8_t> typeQuery{0x05, 0x06, 0x00, 0x0D, 0x00, 0x00};
    EXPECT_EQ(Crc8::Compute(typeQuery), 0x67);
    EXPECT_EQ(Crc8::Table()[0x01], 0x5E);
    EXPECT_EQ(Crc8::Table()[0x80], 0x8C);
    // A frame followed by its own checksum sums to 0: the property devices rely on.
    EXPECT_EQ(Crc8::Compute(WithCrc({0x83, 0x06, 0x21, 0x7B, 0x7A, 0x7B})), 0);
}

// An unkeyed type query goes out unchanged: six bytes with key byte 0 and mask 0, plus the CRC.
TEST(LineFrames, TypeQueryGoesOnTheWireAsSpecified) {
    TSessionKeys keys;
    TSealedRequest sealed = SealRequest(TypeQueryRequest(5), keys);
    EXPECT_EQ(Bytes(sealed.Wire),
              (std::vector<std::uint8_t>{0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67}));
    EXPECT_EQ(sealed.Info.Address, 5);
    EXPECT_EQ(sealed.Info.Command, 13);
    EXPECT_EQ(sealed.Info.Mask, 0);
}

// Each builder fills in the address, a length equal to the frame size, key byte 0, the command and
// its data. SetKeyRequest writes the key twice. SetTimeRequest writes hour, minute, second, day,
// month and the two-digit year, so 2031 gives 31.
TEST(LineFrames, EngineRequests) {
    TLineTime t{13, 14, 15, 16, 7, 2031};
    struct Case {
        TStringBytes Request;
        std::vector<std::uint8_t> Expected;
    } cases[] = {
        {PollRequest(9), {9, 6, 0, 1, 0, 1}},
        {ReceiptRequest(9), {9, 6, 0, 3, 0, 1}},
        {LoaderQueryRequest(9), {9, 6, 0, 83, 0, 0}},
        {SetKeyRequest(9, 77), {9, 6, 0, 17, 77, 77}},
        {ReadLoopRequest(9, 4), {9, 6, 0, 27, 4, 0}},
        {SetTimeRequest(9, t), {9, 10, 0, 41, 13, 14, 15, 16, 7, 31}},
        {BuildRequest(9, TStringBytes{57, 1, 2, 3}), {9, 7, 0, 57, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(c.Request), c.Expected);
    }
}

// RebuildSetTime refreshes the time fields of a set-time request and sets its key byte to 10,
// keeping the address. Any other request, like the poll here, is left unchanged.
TEST(LineFrames, SetTimeRebuildTakesTheCurrentTimeAndKeyByteTen) {
    TStringBytes request = SetTimeRequest(0x85, TLineTime{1, 2, 3, 4, 5, 2020});
    RebuildSetTime(request, TLineTime{23, 59, 58, 31, 12, 2099});
    EXPECT_EQ(Bytes(request),
              (std::vector<std::uint8_t>{0x85, 10, 10, 41, 23, 59, 58, 31, 12, 99}));

    TStringBytes poll = PollRequest(5);
    RebuildSetTime(poll, TLineTime{});
    EXPECT_EQ(Bytes(poll), Bytes(PollRequest(5)));
}

// With device key k and key byte r the mask is k ^ r. The command and data are XORed with it, the
// address gets bit 7, and the CRC covers the scrambled bytes. The device unscrambles with the same
// key, and its answer, scrambled with that mask, is unscrambled by CheckAnswer after the CRC
// check.
TEST(LineFrames, ScrambledRequestAndAnswerRoundTrip) {
    const std::uint8_t k = 0x5A, r = 0x21, mask = k ^ r;
    TSessionKeys master;
    master.Set(3, k);
    TStringBytes request = BuildRequest(3, TStringBytes{27, 4, 0});
    // Scrambles in place first; sealing then only appends the CRC, as the expected wire shows.
    CryptString(request, master, true, r);
    TSealedRequest sealed = SealRequest(request, master);
    const std::vector<std::uint8_t> body{
        0x83, 6, r, static_cast<std::uint8_t>(27 ^ mask), static_cast<std::uint8_t>(4 ^ mask),
        mask};
    EXPECT_EQ(Bytes(sealed.Wire), WithCrc(body));
    EXPECT_EQ(sealed.Info.Mask, mask);
    EXPECT_EQ(sealed.Info.Command, 27);

    // The device holds the same key and sees the request in clear.
    TSessionKeys device;
    device.Set(3, k);
    auto wire = Bytes(sealed.Wire);
    DeviceFrames::TReceivedRequest received = DeviceFrames::CheckRequest(wire, device);
    ASSERT_EQ(received.Result, DeviceFrames::RC_OK);
    EXPECT_TRUE(received.Scrambled);
    EXPECT_EQ(received.Address, 3);
    EXPECT_EQ(received.Command, 27);
    EXPECT_EQ(Bytes(received.Data), (std::vector<std::uint8_t>{4, 0}));

    // Its answer comes back scrambled with the same mask and is unscrambled after the CRC.
    TStringBytes answer =
        DeviceFrames::BuildAnswer(3, TStringBytes{28, 4, 0x12, 0x34}, received.Mask, true);
    // TStringBytes is indexed from 1, so index 1 is the address and index 3 the answer code.
    EXPECT_EQ(answer[1], 0x83);
    EXPECT_EQ(answer[3], 28 ^ mask);
    auto answerWire = Bytes(answer);
    TAnswerCheck check = CheckAnswer(answerWire, sealed.Info);
    ASSERT_EQ(check.Result, AC_OK);
    EXPECT_EQ(check.Answer[1], 3);
    EXPECT_EQ(Bytes(AnswerPayload(check.Answer)), (std::vector<std::uint8_t>{28, 4, 0x12, 0x34}));
}

// CryptString scrambles only when the code session flag is on, the address is nonzero and has a
// key, and the frame is longer than four bytes. A nonzero key byte already in the request is kept
// instead of the supplied 0x33.
TEST(LineFrames, ScramblingDecision) {
    TSessionKeys keys;
    keys.Set(3, 0x140); // only the low byte scrambles
    struct Case {
        const char* Name;
        TStringBytes Request;
        bool CodeSession;
        std::uint8_t ExpectedAddress;
        std::uint8_t ExpectedKeyByte;
    } cases[] = {
        {"keyed", PollRequest(3), true, 0x83, 0x33},
        {"code session off", PollRequest(3), false, 3, 0},
        {"no key", PollRequest(4), true, 4, 0},
        {"broadcast", PollRequest(0), true, 0, 0},
        {"four bytes", TStringBytes{3, 3, 0, 1}, true, 3, 0},
        {"own key byte kept", TStringBytes{3, 6, 0x44, 1, 0, 1}, true, 0x83, 0x44},
    };
    for (Case& c : cases) {
        CryptString(c.Request, keys, c.CodeSession, 0x33);
        EXPECT_EQ(c.Request[1], c.ExpectedAddress) << c.Name;
        EXPECT_EQ(c.Request[3], c.ExpectedKeyByte) << c.Name;
    }
    TStringBytes keyed = PollRequest(3);
    CryptString(keyed, keys, true, 0x33);
    // The mask is the key's low byte XOR the key byte written into the request.
    EXPECT_EQ(ScrambleMask(keyed, keys), 0x40 ^ 0x33);
}

// A request marked scrambled for an address without a key is sealed with bit 7 cleared and goes
// out clear. Set-key (17) is the exception: it is scrambled with the key byte alone as the mask. A
// three-byte frame and a 255-byte frame both give an uninitialised wire.
TEST(LineFrames, WriteTimeDropsScrambleBitWithoutKeyExceptForSetKey) {
    TSessionKeys keys;
    TSealedRequest poll = SealRequest(TStringBytes{0x83, 6, 0x21, 1, 0, 1}, keys);
    EXPECT_EQ(poll.Wire[1], 3);
    EXPECT_EQ(poll.Info.Mask, 0);
    EXPECT_EQ(poll.Wire[4], 1);

    TSealedRequest setKey = SealRequest(TStringBytes{0x83, 6, 0x21, 17, 9, 9}, keys);
    EXPECT_EQ(setKey.Wire[1], 0x83);
    EXPECT_EQ(setKey.Info.Mask, 0x21); // no key yet: the mask is the key byte alone
    EXPECT_EQ(setKey.Wire[4], 17 ^ 0x21);

    EXPECT_FALSE(SealRequest(TStringBytes{3, 2, 0}, keys).Wire.IsInitialize());
    TStringBytes tooLong;
    tooLong.setSize(255);
    EXPECT_FALSE(SealRequest(tooLong, keys).Wire.IsInitialize());
}

// CheckAnswer tests in order: length, then CRC, then address, then answer code. The length byte
// must equal the bytes before the CRC, and frames must be at least six and at most 255 bytes in
// all. Bit 7 of the address is ignored, and command 15 and broadcast requests accept any address.
// The code must be allowed for the command, with the exceptions the cases show.
TEST(LineFrames, AnswerChecksInOrder) {
    auto answer = [](std::vector<std::uint8_t> bytes) { return WithCrc(std::move(bytes)); };
    std::vector<std::uint8_t> badCrc = answer({5, 6, 0, 2, 100, 1});
    badCrc.back() ^= 0xFF;
    // A 256-byte frame whose length byte of 255 and checksum are both consistent, so only the size
    // limit can reject it.
    std::vector<std::uint8_t> longest(256, 0);
    longest[0] = 5;
    longest[1] = 255;
    longest[255] = Crc8::Compute(std::span(longest).first(255));

    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Received;
        TRequestInfo Request;
        EAnswerCheck Expected;
    } cases[] = {
        {"type answer", answer({5, 6, 0, 2, 100, 1}), Info(5, 13), AC_OK},
        {"length byte 7, 7 bytes", answer({5, 7, 0, 2, 100, 1}), Info(5, 13), AC_LENGTH},
        {"length byte 5, 6 bytes", answer({5, 5, 0, 2, 100}), Info(5, 13), AC_OK},
        {"length byte 4", answer({5, 4, 0, 2}), Info(5, 13), AC_LENGTH},
        {"nothing", {}, Info(5, 13), AC_LENGTH},
        {"one byte", {5}, Info(5, 13), AC_LENGTH},
        {"256 bytes", longest, Info(5, 13), AC_LENGTH},
        {"bad crc", badCrc, Info(5, 13), AC_CRC},
        {"other address", answer({6, 6, 0, 2, 100, 1}), Info(5, 13), AC_ADDRESS},
        {"address bit 7 ignored", answer({0x85, 6, 0, 2, 100, 1}), Info(5, 13), AC_OK},
        {"command 15 from anywhere", answer({6, 6, 16, 2, 100, 1}), Info(5, 15), AC_OK},
        {"broadcast", answer({6, 6, 58, 2, 100, 1}), Info(0, 57), AC_OK},
        {"error reply", answer({5, 6, 10, 2, 100, 1}), Info(5, 13), AC_OK},
        {"wrong code", answer({5, 6, 2, 2, 100, 1}), Info(5, 13), AC_CODE},
        {"poll, event", answer({5, 6, 12, 2, 100, 1}), Info(5, 1), AC_OK},
        {"poll, type answer", answer({5, 6, 0, 2, 100, 1}), Info(5, 1), AC_CODE},
        {"set key, any code", answer({5, 6, 77, 2, 100, 1}), Info(5, 17), AC_OK},
        {"unlisted command", answer({5, 6, 99, 2, 100, 1}), Info(5, 64), AC_OK},
    };
    for (const Case& c : cases) {
        TAnswerCheck check = CheckAnswer(AsSpan(c.Received), c.Request);
        EXPECT_EQ(check.Result, c.Expected) << c.Name;
    }
}

TEST(LineFrames, RejectionTexts) {
    std::vector<std::uint8_t> received = WithCrc({5, 6, 0, 2, 100, 1});
    received.back() ^= 1;
    TAnswerCheck crc = CheckAnswer(received, Info(5, 13));
    // The CRC text ends with the frame's correct checksum in decimal, because the received byte
    // was flipped and ^ 1 restores the original.
    EXPECT_EQ(RejectionText(crc, "T"), "T:error crc:" + std::to_string(received.back() ^ 1));

    received = WithCrc({7, 6, 0, 2, 100, 1});
    EXPECT_EQ(RejectionText(CheckAnswer(received, Info(5, 13)), "T"), "T:error answ address:7");
    received = WithCrc({5, 6, 2, 2, 100, 1});
    EXPECT_EQ(RejectionText(CheckAnswer(received, Info(5, 13)), "T"), "T:error to");
}

TEST(LineFrames, AnswerMaskCoversTheLastByte) {
    // The stored answer keeps its last byte XORed like the body; callers strip it.
    std::vector<std::uint8_t> wire =
        Bytes(DeviceFrames::BuildAnswer(5, TStringBytes{2, 0, 0}, 0x0F, true));
    TAnswerCheck check = CheckAnswer(wire, Info(5, 1, 0x0F));
    ASSERT_EQ(check.Result, AC_OK);
    // Index 6 of the 1-indexed answer is the checksum byte, wire[5], still XORed with the mask.
    EXPECT_EQ(check.Answer[6], wire[5] ^ 0x0F);
    EXPECT_EQ(Bytes(AnswerPayload(check.Answer)), (std::vector<std::uint8_t>{2, 0, 0}));
}

// AfterAnswer receives the answer, two flags that suppress the receipt, and two pauses (2 and 4
// here). An event code asks for a receipt and takes the first pause, while the no-event code 2
// takes the second. Code 12 with data byte 203 also queues a set-time, but code 14 with 203 does
// not.
TEST(LineFrames, AfterAnswerRules) {
    struct Case {
        const char* Name;
        TStringBytes Answer;
        bool NoConfirmation, NoAcknowledge;
        bool Receipt;
        int Pause;
        bool SetTime;
    } cases[] = {
        {"no event", TStringBytes{5, 6, 2, 0, 0, 0}, false, false, false, 4, false},
        {"event", TStringBytes{5, 6, 4, 7, 0, 0}, false, false, true, 2, false},
        {"event asks for time", TStringBytes{5, 6, 12, 203, 0, 0}, false, false, true, 2, true},
        {"initiative with 203", TStringBytes{5, 6, 14, 203, 0, 0}, false, false, true, 2, false},
        {"caller wants no receipt", TStringBytes{5, 6, 4, 7, 0, 0}, true, false, false, 2, false},
        {"no acknowledge", TStringBytes{5, 6, 14, 7, 0, 0}, false, true, false, 2, false},
    };
    for (const Case& c : cases) {
        TAfterAnswer after = AfterAnswer(c.Answer, c.NoConfirmation, c.NoAcknowledge, 2, 4);
        EXPECT_EQ(after.SendReceipt, c.Receipt) << c.Name;
        EXPECT_EQ(after.PauseMs, c.Pause) << c.Name;
        EXPECT_EQ(after.QueueSetTime, c.SetTime) << c.Name;
    }
    EXPECT_EQ(BroadcastPauseMs(PollRequest(0), 4, 10), 20);
    EXPECT_EQ(BroadcastPauseMs(PollRequest(0), 4, -3), 10);
}

// A type answer (code 0) reads a one-byte version when the length byte is 5 and two bytes, low
// byte first, when it is 6, so 0x2C, 0x01 gives 300. Code 10 makes the answer invalid, and code 84
// marks the loader. A key counts as confirmed only with code 18 and a first data byte equal to the
// key sent.
TEST(LineFrames, IdentAnswers) {
    TDeviceIdent shortType = ParseTypeAnswer(TStringBytes{5, 5, 0, 25, 105, 0});
    EXPECT_TRUE(shortType.Valid);
    EXPECT_EQ(shortType.Type, 25);
    EXPECT_EQ(shortType.Version, 105);
    TDeviceIdent longType = ParseTypeAnswer(TStringBytes{5, 6, 0, 30, 0x2C, 0x01, 0});
    EXPECT_EQ(longType.Version, 300);
    EXPECT_FALSE(ParseTypeAnswer(TStringBytes{5, 5, 10, 25, 105, 0}).Valid);

    TDeviceIdent loader = ParseLoaderAnswer(TStringBytes{5, 5, 84, 14, 101, 0});
    EXPECT_TRUE(loader.Valid && loader.InLoader);
    EXPECT_EQ(loader.Type, 14);
    EXPECT_EQ(loader.Version, 101);

    EXPECT_TRUE(IsKeyConfirmed(TStringBytes{5, 6, 18, 77, 77, 0}, 77));
    EXPECT_FALSE(IsKeyConfirmed(TStringBytes{5, 6, 18, 76, 77, 0}, 77));
    EXPECT_FALSE(IsKeyConfirmed(TStringBytes{5, 6, 10, 77, 77, 0}, 77));
}

// The values are drawn 2000 times because they are random, and neither function may ever return 0.
TEST(LineFrames, RandomKeysStayInRange) {
    for (int i = 0; i < 2000; ++i) {
        std::uint8_t r = RandomKeyByte();
        EXPECT_TRUE(r >= 1 && r <= 254);
        std::uint8_t k = RandomSessionKey();
        EXPECT_TRUE(k >= 1 && k <= 250);
    }
}

// The table has 72 rows. A poll accepts codes 2, 4, 12 and 14 but not 3, and the type query
// accepts 0 and 10 but not 2.
TEST(CommandTable, Rows) {
    EXPECT_EQ(CommandTable::Rows().size(), 72u);
    struct Case {
        std::uint8_t Command, Answer;
        bool Allowed;
    } cases[] = {
        {1, 2, true},   {1, 4, true},    {1, 12, true},  {1, 14, true},  {1, 3, false},
        {13, 0, true},  {13, 2, false},  {13, 10, true}, {55, 54, true}, {55, 56, false},
        {63, 62, true}, {17, 200, true}, {64, 1, true},  {83, 84, true}, {68, 5, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandTable::IsAnswerAllowed(c.Command, c.Answer), c.Allowed)
            << int(c.Command) << "/" << int(c.Answer);
    }
}

// ExpectedFrameSize needs the first two bytes and returns the length byte plus one for the CRC, or
// 0 while the length is still unknown. A frame missing its last byte fails the length check, and a
// flipped data byte fails the CRC.
TEST(DeviceFrames, RequestChecks) {
    TSessionKeys keys;
    std::vector<std::uint8_t> good = WithCrc({9, 6, 0, 1, 0, 1});
    EXPECT_EQ(DeviceFrames::CheckRequest(good, keys).Result, DeviceFrames::RC_OK);
    EXPECT_EQ(DeviceFrames::ExpectedFrameSize(std::span(good).first(2)), 7u);
    EXPECT_EQ(DeviceFrames::ExpectedFrameSize(std::span(good).first(1)), 0u);
    std::vector<std::uint8_t> shortFrame(good.begin(), good.end() - 1);
    EXPECT_EQ(DeviceFrames::CheckRequest(shortFrame, keys).Result, DeviceFrames::RC_LENGTH);
    good[4] ^= 1;
    EXPECT_EQ(DeviceFrames::CheckRequest(good, keys).Result, DeviceFrames::RC_CRC);
}
