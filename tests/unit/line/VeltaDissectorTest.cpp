// The Wireshark dissector tools/wireshark/velta.lua, run by tshark over a capture written
// with frames laid out by hand after the protocol (key 0x2A on address 3, key byte 0x11:
// mask 0x3B): bodies in clear, bodies scrambled with the key carried in the request's
// comment (request and answer shown in clear), and bodies whose key the capture lacks. Both
// in one pass and in two (a first pass without a tree). Skipped without tshark.

#include "support/VeltaDissector.h"

#include "common/PcapngWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TDissectorCase {
    const char* What;
    Bytes Wire;
    bool Inbound;
    const char* Comment;
    std::optional<int> Code;
    Bytes Data;
    std::optional<bool> Descrambled;
    std::optional<int> SessionKey;
};

// In file order: an answer takes the mask of the request before it.
// clang-format off
const TDissectorCase Cases[] = {
    // what, wire, inbound, comment, code, data, descrambled, session key
    {"request in clear", {0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67},
     false, "", 13, {0x00, 0x00}, std::nullopt, std::nullopt},
    {"scrambled request with its key", {0x83, 0x06, 0x11, 0x22, 0x3A, 0x3B, 0x17},
     false, "velta session key: 0x2A", 25, {0x01, 0x00}, true, 0x2A},
    {"its scrambled answer", {0x83, 0x06, 0x21, 0x3A, 0x3E, 0x3C, 0x88},
     true, "", 26, {0x01, 0x05, 0x07}, true, 0x2A},
    {"scrambled request without a key", {0x83, 0x06, 0x11, 0x22, 0x3A, 0x3B, 0x17},
     false, "", std::nullopt, {0x22, 0x3A, 0x3B}, false, std::nullopt},
    {"its answer", {0x83, 0x06, 0x21, 0x3A, 0x3E, 0x3C, 0x88},
     true, "", std::nullopt, {0x21, 0x3A, 0x3E, 0x3C}, false, std::nullopt},
    {"a comment of another kind", {0x83, 0x06, 0x11, 0x22, 0x3A, 0x3B, 0x17},
     false, "session key 2A", std::nullopt, {0x22, 0x3A, 0x3B}, false, std::nullopt},
    {"poll in clear", {0x03, 0x06, 0x00, 0x01, 0x00, 0x01, 0x30},
     false, "", 1, {0x00, 0x01}, std::nullopt, std::nullopt},
    {"answer scrambled after a request in clear", {0x83, 0x06, 0x21, 0x3A, 0x3E, 0x3C, 0x88},
     true, "", std::nullopt, {0x21, 0x3A, 0x3E, 0x3C}, false, std::nullopt},
    {"the key offer keeps bit 7 without a key byte", {0x83, 0x06, 0x00, 0x11, 0x2A, 0x2A, 0xB5},
     false, "", 17, {0x2A, 0x2A}, std::nullopt, std::nullopt},
};
// clang-format on

TEST(VeltaDissector, ShowsBodiesInClearWithTheKeyOfTheCapture) {
    if (!TsharkInstalled()) {
        GTEST_SKIP() << "tshark is not installed";
    }
    const TTempFolder temp;
    const std::string path = temp.File("keys.pcapng");
    {
        TPcapngWriter writer;
        ASSERT_TRUE(writer.Open(path, TPcapngWriter::LinkTypeUser0, "zonari-cli", "COM1"));
        std::int64_t us = 1'700'000'000'000'000;
        for (const TDissectorCase& c : Cases) {
            ASSERT_TRUE(writer.Write(us += 1000, c.Wire, c.Inbound, c.Comment));
        }
    }
    for (const bool twoPass : {false, true}) {
        std::string error;
        const auto frames = DissectWithVelta(path, twoPass, error);
        ASSERT_TRUE(frames) << error;
        ASSERT_EQ(frames->size(), std::size(Cases));
        for (std::size_t i = 0; i < frames->size(); ++i) {
            const TDissectorCase& c = Cases[i];
            const TDissectedFrame& f = (*frames)[i];
            SCOPED_TRACE(std::string(c.What) + (twoPass ? " (two passes)" : ""));
            EXPECT_EQ(f.Inbound, c.Inbound);
            EXPECT_EQ(f.Code, c.Code);
            EXPECT_EQ(f.Data, c.Data);
            EXPECT_EQ(f.Descrambled, c.Descrambled);
            EXPECT_EQ(f.SessionKey, c.SessionKey);
            if (c.SessionKey) {
                EXPECT_EQ(f.Mask, 0x3B);
            }
        }
    }
}

} // namespace
