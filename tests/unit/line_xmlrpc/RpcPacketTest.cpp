// The packets of the core server's line service: building requests in both forms, hex text
// both ways, decoding answers into line frames, the device report and the subscriber check.

#include "line/xmlrpc/RpcPacket.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RpcPacket, RequestsInBothForms) {
    struct Case {
        const char* what;
        TStringBytes frame;
        std::uint16_t number;
        bool retranslator;
        Bytes packet;
    };
    const Case cases[] = {
        {"type query, normal", {5, 6, 0, 13, 0, 0}, 0, false, {7, 3, 0, 0, 13, 0, 0}},
        {"type query, retranslator",
         {5, 6, 0, 13, 0, 0},
         0,
         true,
         {13, 7, 0, 0, 5, 0, 0, 0, 0, 0, 13, 0, 0}},
        {"scrambling bit left out of the address",
         {0x85, 6, 0, 27, 1, 0},
         0,
         true,
         {13, 7, 0, 0, 5, 0, 0, 0, 0, 0, 27, 1, 0}},
        {"number above 255, low byte first",
         {5, 6, 0, 1, 0, 1},
         0x1234,
         false,
         {7, 3, 0x34, 0x12, 1, 0, 1}},
        {"last number", {5, 6, 0, 1, 0, 1}, 65535, false, {7, 3, 0xFF, 0xFF, 1, 0, 1}},
        {"body of command code only", {9, 4, 0, 1}, 2, false, {5, 3, 2, 0, 1}},
        {"too short to hold a command", {9, 3, 0}, 0, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RpcPacket::BuildRequest(c.frame, c.number, c.retranslator), c.packet) << c.what;
    }
}

TEST(RpcPacket, HexText) {
    EXPECT_EQ(RpcPacket::ToHex({7, 3, 0, 0, 13, 0, 0}), "070300000D0000");
    EXPECT_EQ(RpcPacket::ToHex({0xC0, 0xFF, 0x0A}), "C0FF0A");
    EXPECT_EQ(RpcPacket::ToHex({}), "");
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"070300000D0000", {7, 3, 0, 0, 13, 0, 0}},
        {"c0ff0a", {0xC0, 0xFF, 0x0A}},
        {"C0fF0A", {0xC0, 0xFF, 0x0A}},
        // The third pair holds a letter beyond F: the first two bytes only.
        {"0A0BG10C", {0x0A, 0x0B}},
        {"0A0B1G0C", {0x0A, 0x0B}},
        {"0A0", {0x0A}}, // an odd digit at the end is no pair
        {" 0A", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RpcPacket::FromHex(c.text), c.bytes) << c.text;
    }
    // Every byte value survives the way there and back, whatever the code page.
    Bytes all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<std::uint8_t>(b));
    }
    EXPECT_EQ(RpcPacket::FromHex(RpcPacket::ToHex(all)), all);
}

TEST(RpcPacket, AnswersRebuiltAsLineFrames) {
    struct Case {
        const char* what;
        Bytes packet;
        bool decoded;
        std::uint8_t type;
        std::uint16_t number;
        Bytes frame;
    };
    const Case cases[] = {
        {"normal form", {7, 3, 0, 0, 10, 0, 0}, true, 3, 0, {1, 5, 10, 0, 0}},
        {"normal type-and-version", {8, 4, 1, 0, 0, 4, 110, 0}, true, 4, 1, {1, 6, 0, 4, 110, 0}},
        {"retranslator form",
         {13, 7, 0x34, 0x12, 5, 9, 9, 9, 9, 9, 27, 1, 0xC0},
         true,
         7,
         0x1234,
         {5, 5, 27, 1, 0xC0}},
        {"retranslator type 8",
         {13, 8, 0xFF, 0xFF, 9, 0, 0, 0, 0, 0, 0, 4, 1},
         true,
         8,
         65535,
         {9, 5, 0, 4, 1}},
        {"header only: no answer code", {4, 3, 7, 0}, true, 3, 7, {}},
        {"retranslator header only", {10, 7, 7, 0, 5, 0, 0, 0, 0, 0}, true, 7, 7, {}},
        {"length byte shorter than the text", {5, 3, 0, 0, 10, 99, 99}, true, 3, 0, {1, 3, 10}},
        {"text shorter than its length byte", {8, 3, 0, 0, 5, 0x10}, false, 0, 0, {}},
        {"retranslator text shorter than its length byte",
         {14, 7, 0, 0, 5, 0, 0, 0, 0, 0, 5, 0x10},
         false,
         0,
         0,
         {}},
        {"length byte below the normal form", {3, 3, 0, 0, 10}, false, 0, 0, {}},
        {"retranslator shorter than its form", {8, 7, 0, 0, 5, 0, 0, 0}, false, 0, 0, {}},
        {"other type ignored", {7, 5, 0, 0, 10, 0, 0}, false, 0, 0, {}},
        {"too short for a number", {7, 3, 0}, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const auto answer = RpcPacket::DecodeAnswer(c.packet);
        ASSERT_EQ(answer.has_value(), c.decoded) << c.what;
        if (!answer) {
            continue;
        }
        EXPECT_EQ(answer->Type, c.type) << c.what;
        EXPECT_EQ(answer->Number, c.number) << c.what;
        EXPECT_EQ(answer->Frame.AsBytes(), c.frame) << c.what;
        if (!c.frame.empty()) {
            // A line frame without checksum: its second byte is its length.
            EXPECT_EQ(answer->Frame[2], answer->Frame.Size()) << c.what;
        }
    }
}

TEST(RpcPacket, DeviceReportOfTheTypeAnswer) {
    struct Case {
        Bytes packet;
        std::optional<std::string> report;
    };
    const Case cases[] = {
        {{8, 4, 0, 0, 0, 4, 110, 1}, "4 366"}, // version from two bytes
        {{7, 4, 0, 0, 0, 4, 110}, "4 110"},    // one version byte
        {{8, 3, 0, 0, 0, 4, 110, 1}, std::nullopt},
        {{8, 4, 0, 0, 5, 4, 110, 1}, std::nullopt},
        {{6, 4, 0, 0, 0, 4}, std::nullopt},
        {{8, 4, 0, 0, 0, 4, 110}, std::nullopt}, // cut: its length byte says 8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RpcPacket::DeviceVersionReport(c.packet), c.report);
    }
}

TEST(RpcPacket, ValidClient) {
    const std::string name = "Mirto 01.02.2026 10:11:12";
    struct Case {
        std::string subscriber;
        bool valid;
    };
    const Case cases[] = {
        {name + " (127.0.0.1:4040)", true},
        {name + " ( 127.0.0.1 : 4040 )", true},
        {name + " (127.0. 0.1:40 40)", true},
        {name + " (127.0.0.1:4041)", false},
        {name + " (127.0.0.2:4040)", false},
        {"Mirto 01.01.2020 00:00:00 (127.0.0.1:4040)", false},
        {name + " (127.0.0.1:x)", false},
        // The text between the last ")" and its "(" holds "4040)b" as the port.
        {"(a(127.0.0.1:4040)b) " + name, false},
        {"short", false},
        {name + " 127.0.0.1:4040", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RpcPacket::ValidClient(c.subscriber, name, "127.0.0.1", 4040), c.valid)
            << c.subscriber;
    }
    // Without "(" the text from the start counts; a port that is no number reads as 0.
    EXPECT_TRUE(RpcPacket::ValidClient("127.0.0.1:0) " + name, name, "127.0.0.1", 0));
    EXPECT_TRUE(RpcPacket::ValidClient(name + " (host:x)", name, "host", 0));
}

} // namespace
