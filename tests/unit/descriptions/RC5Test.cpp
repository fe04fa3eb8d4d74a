// The storage cipher is checked against an independent, textbook RC5-32/r/b written here
// from the algorithm's published description (any key length b, any round count r), which
// is itself checked against the published test vectors.
#include "descriptions/RC5.h"

#include "descriptions/DescriptionKeys.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::uint32_t Rotl(std::uint32_t x, std::uint32_t n) {
    n &= 31;
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

// Textbook RC5-32/r/b: c = max(1, ceil(b/4)) key words, t = 2r + 2 round keys,
// 3 * max(t, c) mixing steps.
class TReferenceRC5 {
public:
    TReferenceRC5(const Bytes& key, int rounds) : FRounds(rounds), FS(2 * rounds + 2) {
        const std::size_t c = std::max<std::size_t>(1, (key.size() + 3) / 4);
        std::vector<std::uint32_t> l(c, 0);
        for (std::size_t i = key.size(); i-- > 0;) {
            l[i / 4] = (l[i / 4] << 8) + key[i];
        }
        FS[0] = 0xB7E15163u;
        for (std::size_t i = 1; i < FS.size(); ++i) {
            FS[i] = FS[i - 1] + 0x9E3779B9u;
        }
        std::uint32_t a = 0, b = 0;
        std::size_t i = 0, j = 0;
        for (std::size_t k = 0; k < 3 * std::max(FS.size(), c); ++k) {
            a = FS[i] = Rotl(FS[i] + a + b, 3);
            b = l[j] = Rotl(l[j] + a + b, a + b);
            i = (i + 1) % FS.size();
            j = (j + 1) % c;
        }
    }

    // One 8-byte block, bytes in, bytes out (words little-endian).
    Bytes Encrypt(const Bytes& in) const {
        std::uint32_t a = Word(in, 0) + FS[0];
        std::uint32_t b = Word(in, 4) + FS[1];
        for (int k = 1; k <= FRounds; ++k) {
            a = Rotl(a ^ b, b) + FS[2 * k];
            b = Rotl(b ^ a, a) + FS[2 * k + 1];
        }
        Bytes out(8);
        for (int k = 0; k < 4; ++k) {
            out[k] = static_cast<std::uint8_t>(a >> (8 * k));
            out[4 + k] = static_cast<std::uint8_t>(b >> (8 * k));
        }
        return out;
    }

private:
    static std::uint32_t Word(const Bytes& in, std::size_t p) {
        return in[p] | (in[p + 1] << 8) | (in[p + 2] << 16) |
               (static_cast<std::uint32_t>(in[p + 3]) << 24);
    }

    int FRounds;
    std::vector<std::uint32_t> FS;
};

Bytes Xor(Bytes a, const Bytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] ^= b[i];
    }
    return a;
}

} // namespace

// The five vectors of the original RC5 paper: RC5-32/12/16, each output the next input.
TEST(ReferenceRC5, MatchesThePaperVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21a5dbee154b8f6d"},
        {"915f4619be41b2516355a50110a9ce91", "21a5dbee154b8f6d", "f7c013ac5b2b8952"},
        {"783348e75aeb0f2fd7b169bb8dc16787", "f7c013ac5b2b8952", "2f42b3b70369fc92"},
        {"dc49db1375a5584f6485b413b5f12baf", "2f42b3b70369fc92", "65c178b284d197cc"},
        {"5269f149d41ba0152497574d7f153125", "65c178b284d197cc", "eb44e415da319824"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TReferenceRC5(Hex(c.key), 12).Encrypt(Hex(c.plain)), Hex(c.cipher)) << c.key;
    }
}

// RFC 2040 section 9 vectors (RC5-CBC, one block: cipher = E(plain xor IV)), with many key
// lengths and round counts.
TEST(ReferenceRC5, MatchesTheRfc2040Vectors) {
    struct Case {
        const char* key;
        int rounds;
        const char* iv;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"00", 0, "0000000000000000", "0000000000000000", "7a7bba4d79111d1e"},
        {"00", 0, "0000000000000000", "ffffffffffffffff", "797bba4d78111d1e"},
        {"00", 0, "0102030405060708", "1020304050607080", "8b9ded91ce7794a6"},
        {"11", 1, "0000000000000000", "0000000000000000", "2f759fe7ad86a378"},
        {"00", 2, "0000000000000000", "0000000000000000", "dca2694bf40e0788"},
        {"00000000", 2, "0000000000000000", "0000000000000000", "dca2694bf40e0788"},
        {"00000000", 8, "0000000000000000", "0000000000000000", "dcfe098577eca5ff"},
        {"00", 12, "0102030405060708", "1020304050607080", "b2b3209db6594da4"},
        {"01020304", 12, "0000000000000000", "ffffffffffffffff", "fc586f92f7080934"},
        {"0102030405060708", 12, "0000000000000000", "ffffffffffffffff", "e493f1c1bb4d6e8c"},
        {"0102030405060708", 16, "0102030405060708", "1020304050607080", "5ba0ca6bbe7f5fad"},
        {"01020304050607081020304050607080", 12, "0102030405060708", "1020304050607080",
         "294ddb46b3278d60"},
        {"0102030405", 12, "0000000000000000", "ffffffffffffffff", "97e0787837ed317f"},
        {"0102030405", 8, "7875dbf6738c6478", "0808080808080808", "8f34c3c681c99695"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TReferenceRC5(Hex(c.key), c.rounds).Encrypt(Xor(Hex(c.plain), Hex(c.iv))),
                  Hex(c.cipher))
            << c.key << " r=" << c.rounds;
    }
}

// The storage cipher stretches its key to 64 bytes by repetition: it is standard
// RC5-32/12/64 on the stretched key, for the 48-byte UTF-16LE key of the storage file
// and for keys of other lengths.
TEST(RC5, EqualsStandardRC5OnTheKeyRepeatedTo64Bytes) {
    std::mt19937 rng(7);
    const Bytes storageKey = Utf8ToUtf16LE(DefaultStorageKeyText);
    ASSERT_EQ(storageKey.size(), 48u);
    std::vector<Bytes> keys = {storageKey, Hex("01"), Hex("0102030405"), Bytes(64, 0x5A)};
    Bytes longKey(80);
    for (auto& b : longKey) {
        b = static_cast<std::uint8_t>(rng());
    }
    keys.push_back(longKey);
    for (const auto& key : keys) {
        Bytes stretched(64);
        for (std::size_t i = 0; i < 64; ++i) {
            stretched[i] = key[i % key.size()];
        }
        const TReferenceRC5 reference(stretched, 12);
        const TRC5W32 ours(key, 12);
        for (int n = 0; n < 16; ++n) {
            Bytes block(8);
            for (auto& b : block) {
                b = static_cast<std::uint8_t>(rng());
            }
            Bytes data = block;
            ours.Encrypt(data);
            EXPECT_EQ(data, reference.Encrypt(block)) << "key length " << key.size();
            ours.Decrypt(data);
            EXPECT_EQ(data, block);
        }
    }
    // A short key is not the same as standard RC5 on the short key itself.
    Bytes block(8, 0);
    Bytes data = block;
    TRC5W32(Hex("0102030405"), 12).Encrypt(data);
    EXPECT_NE(data, TReferenceRC5(Hex("0102030405"), 12).Encrypt(block));
}

TEST(RC5, TextKeyIsItsUtf16LEBytes) {
    EXPECT_EQ(Utf8ToUtf16LE("A\xD0\x96"), (Bytes{0x41, 0x00, 0x16, 0x04}));
    EXPECT_EQ(Utf8ToUtf16LE("\xF0\x9F\x98\x80"), (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(Utf8ToUtf16LE("\xFF"), (Bytes{0xFD, 0xFF}));
    Bytes a(16, 1), b(16, 1);
    TRC5W32::FromText("Ключ", 12).Encrypt(a);
    TRC5W32(Utf8ToUtf16LE("Ключ"), 12).Encrypt(b);
    EXPECT_EQ(a, b);
}

TEST(RC5, RemainderShorterThanABlockStaysPlain) {
    const TRC5W32 cipher = TRC5W32::FromText(DefaultStorageKeyText, 12);
    Bytes plain(21);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    Bytes data = plain;
    cipher.Encrypt(data);
    EXPECT_NE(Bytes(data.begin(), data.begin() + 16), Bytes(plain.begin(), plain.begin() + 16));
    EXPECT_EQ(Bytes(data.begin() + 16, data.end()), Bytes(plain.begin() + 16, plain.end()));
    cipher.Decrypt(data);
    EXPECT_EQ(data, plain);
}

TEST(RC5, StreamFormsAgreeWithTheBufferForm) {
    const TRC5W32 cipher = TRC5W32::FromText(DefaultStorageKeyText, 12);
    Bytes plain(37);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(255 - i);
    }
    Bytes expected = plain;
    cipher.Encrypt(std::span(expected).subspan(3));

    // In place from position 3 to the end; the position is kept.
    std::stringstream s(std::string(plain.begin(), plain.end()));
    s.seekg(3);
    s.seekp(3);
    ASSERT_TRUE(cipher.EncryptStream(s));
    EXPECT_EQ(s.tellg(), 3);
    const std::string inPlace = s.str();
    EXPECT_EQ(Bytes(inPlace.begin(), inPlace.end()), expected);

    // Copy of the whole buffer: the 5-byte tail is copied unchanged.
    std::stringstream src(std::string(plain.begin(), plain.end()));
    std::stringstream dst;
    ASSERT_TRUE(cipher.EncryptCopy(dst, src));
    Bytes whole = plain;
    cipher.Encrypt(whole);
    const std::string copied = dst.str();
    EXPECT_EQ(Bytes(copied.begin(), copied.end()), whole);

    std::stringstream back(copied);
    std::stringstream round;
    ASSERT_TRUE(cipher.DecryptCopy(round, back));
    EXPECT_EQ(round.str(), std::string(plain.begin(), plain.end()));

    // A count beyond the end of the source fails instead of inventing bytes.
    std::stringstream shortSrc("abc");
    std::stringstream sink;
    EXPECT_FALSE(cipher.DecryptCopy(sink, shortSrc, 16));
}
