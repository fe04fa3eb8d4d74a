// The capture file: block layout checked by a reader written from the pcapng format,
// frames, timestamps and directions read back, the byte layout of the first block, and,
// where tshark is installed, the file opened by it.

#include "common/PcapngWriter.h"

#include "support/PcapngReader.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TCaptured {
    std::int64_t WallUs;
    Bytes Frame;
    bool Inbound;
};

// Lengths 7, 6, 1 and 8 cover every padding of the packet data.
const std::vector<TCaptured> Frames = {
    {1'700'000'000'000'001, {0x05, 0x06, 0x00, 0x0D, 0x00, 0x00, 0x67}, false},
    {1'700'000'000'004'211, {0x03, 0x05, 0x02, 0x00, 0x00, 0x80}, true},
    {1'700'000'001'000'000, {0x7F}, false},
    {5'000'000'000'000'000, {0x03, 0x07, 0x04, 0x10, 0x20, 0x30, 0x40, 0x1A}, true},
};

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WriteCapture(const TTempFolder& temp) {
    const std::string path = temp.File("line.pcapng");
    TPcapngWriter writer;
    EXPECT_TRUE(writer.Open(path, TPcapngWriter::LinkTypeUser0, "zonari-cli", "COM1"));
    for (const TCaptured& f : Frames) {
        EXPECT_TRUE(writer.Write(f.WallUs, f.Frame, f.Inbound));
    }
    writer.Close();
    return path;
}

TEST(PcapngWriter, FramesComeBackWithTheirTimesAndDirections) {
    const TTempFolder temp;
    const std::string path = WriteCapture(temp);
    std::string error;
    const auto file = ReadPcapng(path, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->Major, 1);
    EXPECT_EQ(file->Minor, 0);
    EXPECT_EQ(file->Application, "zonari-cli");
    ASSERT_EQ(file->Interfaces.size(), 1u);
    EXPECT_EQ(file->Interfaces[0].LinkType, 147);
    EXPECT_EQ(file->Interfaces[0].Name, "COM1");
    EXPECT_EQ(file->Interfaces[0].TsResolution, 6);
    ASSERT_EQ(file->Packets.size(), Frames.size());
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        const TPcapngPacket& p = file->Packets[i];
        EXPECT_EQ(p.Timestamp, static_cast<std::uint64_t>(Frames[i].WallUs)) << i;
        EXPECT_EQ(p.Bytes, Frames[i].Frame) << i;
        EXPECT_EQ(p.OriginalLength, Frames[i].Frame.size()) << i;
        ASSERT_TRUE(p.Flags.has_value()) << i;
        EXPECT_EQ(*p.Flags & 3u, Frames[i].Inbound ? 1u : 2u) << i;
    }
}

TEST(PcapngWriter, FileBeginsWithTheSectionHeaderLaidOutByHand) {
    const TTempFolder temp;
    const Bytes b = FileBytes(WriteCapture(temp));
    // Block type, total length 48 (12 + 16 + "zonari-cli" option 4 + 12 + end 4), the
    // byte-order magic, version 1.0, section length -1, then the option.
    const Bytes head = {0x0A, 0x0D, 0x0D, 0x0A, 48,   0,    0,    0,    0x4D, 0x3C, 0x2B, 0x1A,
                        1,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        4,    0,    10,   0,    'z',  'o',  'n',  'a',  'r',  'i',  '-',  'c',
                        'l',  'i',  0,    0,    0,    0,    0,    0,    48,   0,    0,    0};
    ASSERT_GE(b.size(), head.size());
    EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    // Packet blocks: 32 bytes of header and trailer, data padded to 4, flags option 8, end 4.
    // The interface block: 12, link type and snapshot length 8, name 8, resolution 8, end 4.
    std::size_t expected = 48 + 40;
    for (const TCaptured& f : Frames) {
        expected += 32 + (f.Frame.size() + 3) / 4 * 4 + 8 + 4;
    }
    EXPECT_EQ(b.size(), expected);
}

TEST(PcapngWriter, TheReaderRefusesABlockWhoseLengthsDisagree) {
    const TTempFolder temp;
    const std::string path = WriteCapture(temp);
    Bytes b = FileBytes(path);
    b[b.size() - 1] ^= 0x01; // the last block's trailing length
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::string error;
    EXPECT_FALSE(ReadPcapng(path, error));
    EXPECT_NE(error.find("trailing length"), std::string::npos) << error;
}

TEST(PcapngWriter, CommentsComeBackWithTheirPackets) {
    const TTempFolder temp;
    const std::string path = temp.File("comments.pcapng");
    // Comment lengths 1, 3 and 4 cover every padding of the option.
    const std::vector<std::string> comments = {"", "k", "key", "velta session key: 0x2A", "abcd"};
    {
        TPcapngWriter writer;
        ASSERT_TRUE(writer.Open(path, TPcapngWriter::LinkTypeUser0, "zonari-cli", "COM1"));
        for (std::size_t i = 0; i < comments.size(); ++i) {
            ASSERT_TRUE(writer.Write(static_cast<std::int64_t>(i), Frames[i % Frames.size()].Frame,
                                     i % 2 == 0, comments[i]));
        }
    }
    std::string error;
    const auto file = ReadPcapng(path, error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Packets.size(), comments.size());
    for (std::size_t i = 0; i < comments.size(); ++i) {
        const TPcapngPacket& p = file->Packets[i];
        // An empty comment writes no option; the flags stay after the comment.
        EXPECT_EQ(p.Comments, comments[i].empty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{comments[i]});
        ASSERT_TRUE(p.Flags);
        EXPECT_EQ(*p.Flags, i % 2 == 0 ? 1u : 2u);
        EXPECT_EQ(p.Bytes, Frames[i % Frames.size()].Frame);
    }
}

TEST(PcapngWriter, AFileThatCannotBeCreatedIsReported) {
    TPcapngWriter writer;
    EXPECT_FALSE(writer.Open("/nonexistent-folder/x.pcapng", 147, "a", "b"));
    EXPECT_FALSE(writer.Write(0, Bytes{1}, false));
}

TEST(PcapngWriter, TsharkReadsTheFile) {
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "tshark is not installed";
    }
    const TTempFolder temp;
    const std::string path = WriteCapture(temp);
    const std::string out = temp.File("tshark.txt");
    const std::string err = temp.File("tshark-errors.txt");
    // Only the fields are parsed: tshark writes its warnings (run as root, for one) to
    // standard error.
    const std::string command =
        "tshark -r '" + path + "' -T fields -e frame.len > '" + out + "' 2> '" + err + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << FileText(err);
    std::ifstream in(out);
    std::vector<std::size_t> lengths;
    for (std::size_t n; in >> n;) {
        lengths.push_back(n);
    }
    ASSERT_EQ(lengths.size(), Frames.size()) << FileText(out) << FileText(err);
    for (std::size_t i = 0; i < Frames.size(); ++i) {
        EXPECT_EQ(lengths[i], Frames[i].Frame.size());
    }
}

} // namespace
