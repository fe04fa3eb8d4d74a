#include "descriptions/StorageFile.h"

#include "descriptions/RC5.h"
#include "descriptions/StorageStructs.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const SmallDocument =
    R"({"params":[{"id":9,"elements":[{"id":1,"name":"sensor_relay","elements":[]}]}],)"
    R"("devices":[{"id":4,"elements":[{"version":100,"elements":[{"id":1,"type":9,"table":1,"level":0}]}]}]})";

TRC5W32 DefaultCipher() {
    return TRC5W32::FromText(DefaultStorageKeyText, DescriptionCipherRounds);
}

// A deciphered file built by hand: header announcing `announced` bytes, then the zlib
// stream of `document`.
Bytes Plain(const std::string& document, std::uint64_t announced) {
    uLongf bound = compressBound(static_cast<uLong>(document.size()));
    Bytes out(8 + bound);
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(announced >> (8 * i));
    }
    compress2(out.data() + 8, &bound, reinterpret_cast<const Bytef*>(document.data()),
              static_cast<uLong>(document.size()), 6);
    out.resize(8 + bound);
    return out;
}

} // namespace

TEST(StorageFile, PackAndUnpackRoundTrip) {
    const auto cipher = DefaultCipher();
    const Bytes file = PackStorageFile(SmallDocument, cipher);
    const auto document = UnpackStorageFile(file, cipher);
    ASSERT_TRUE(document);
    EXPECT_EQ(*document, SmallDocument);
    // The file is enciphered: the plain zlib header (0x78) is not visible at offset 8.
    EXPECT_NE(file[8], 0x78);
}

// Writers leave a final remainder of fewer than 8 bytes plain; whatever the length, the
// file deciphers correctly.
TEST(StorageFile, AnyFileLengthDeciphers) {
    const auto cipher = DefaultCipher();
    std::string document = SmallDocument;
    bool sawRemainder = false;
    for (int pad = 0; pad < 8; ++pad) {
        const Bytes file = PackStorageFile(document, cipher);
        sawRemainder = sawRemainder || file.size() % 8 != 0;
        const auto back = UnpackStorageFile(file, cipher);
        ASSERT_TRUE(back) << "length " << file.size();
        EXPECT_EQ(*back, document);
        document.insert(document.size() - 1, " ");
    }
    EXPECT_TRUE(sawRemainder);
}

TEST(StorageFile, OnlyTheAnnouncedLengthIsUsed) {
    const std::string doc = std::string(SmallDocument) + "   trailing bytes";
    const Bytes plain = Plain(doc, std::string(SmallDocument).size());
    const auto back = InflateStorageDocument(plain.data(), plain.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, SmallDocument);
    // Only the low 32 bits of the length count.
    const Bytes high =
        Plain(SmallDocument, (std::uint64_t{7} << 32) | std::string(SmallDocument).size());
    ASSERT_TRUE(InflateStorageDocument(high.data(), high.size()));
}

TEST(StorageFile, BrokenContainersFail) {
    const std::string doc = SmallDocument;
    // The stream yields fewer bytes than the header announces.
    const Bytes longer = Plain(doc, doc.size() + 1);
    EXPECT_FALSE(InflateStorageDocument(longer.data(), longer.size()));
    // A header announcing 4 GiB over a tiny stream fails without allocating it.
    const Bytes huge = Plain(doc, 0xFFFFFFFFu);
    EXPECT_FALSE(InflateStorageDocument(huge.data(), huge.size()));
    // Truncated stream.
    const Bytes good = Plain(doc, doc.size());
    EXPECT_FALSE(InflateStorageDocument(good.data(), good.size() / 2));
    // Shorter than the header.
    EXPECT_FALSE(InflateStorageDocument(good.data(), 7));
    // Not zlib at all.
    Bytes garbage = good;
    garbage[8] ^= 0xFF;
    EXPECT_FALSE(InflateStorageDocument(garbage.data(), garbage.size()));
}

TEST(StorageFile, WrongKeyFails) {
    const Bytes file = PackStorageFile(SmallDocument, DefaultCipher());
    const auto other = TRC5W32::FromText("another key of 24 chars!", 12);
    EXPECT_FALSE(UnpackStorageFile(file, other));
}

TEST(StorageFile, LoadFromDisk) {
    const TTempFolder temp;
    const auto path = temp.Path() / "load.bin";
    {
        const Bytes file = PackStorageFile(SmallDocument, DefaultCipher());
        WriteWholeFile(path,
                       std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    }
    TStorage storage;
    EXPECT_TRUE(LoadStorageFile(path.string(), storage));
    EXPECT_TRUE(storage.IsSupportedDevice(4));

    TStorage wrongKey;
    EXPECT_FALSE(LoadStorageFile(path.string(), wrongKey, "another key of 24 chars!"));
    std::filesystem::remove(path);

    TStorage missing;
    EXPECT_FALSE(LoadStorageFile(path.string(), missing));
}
