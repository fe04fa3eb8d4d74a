/*
 * Implements the login rule declared in SimHubLogin.h: base64url text in both directions, random
 * salts and tokens drawn from a caller's mt19937, and the hash a login must carry. SimHubPassHash
 * decodes the salt text back to bytes, appends the password converted to code page 1251 and hashes
 * both with SHA-256, so a client must hash exactly the same bytes to match.
 */
#include "SimHubLogin.h"

#include <iconv.h>
#include <openssl/sha.h>

namespace {

// A character's position is its 6-bit value: encoding writes Alphabet[v], and decoding searches
// the first 64 entries for the character.
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Each byte takes the low 8 bits of one 32-bit draw, so the same seed always gives the same salts
// and tokens.
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random() & 0xFF);
    return bytes;
}

// The operator's password as the hub stores it; a character without a 1251 code becomes "?".
std::vector<std::uint8_t> Cp1251(const std::string& utf8) {
    std::vector<std::uint8_t> out;
    // TRANSLIT lets iconv substitute close characters where it can; if the converter cannot be
    // opened, the UTF-8 bytes are hashed unchanged.
    iconv_t cd = iconv_open("CP1251//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {utf8.begin(), utf8.end()};
    std::string in = utf8;
    char* src = in.data();
    std::size_t left = in.size();
    std::vector<char> buffer(in.size() * 4 + 4);
    char* dst = buffer.data();
    std::size_t room = buffer.size();
    // When iconv stops on input it cannot convert, one '?' is written and one input byte skipped,
    // then conversion resumes from there.
    while (left > 0) {
        if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) {
            *dst++ = '?';
            --room;
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    out.assign(buffer.data(), dst);
    return out;
}

} // namespace

// Each group of up to three bytes becomes four characters. For example, the single byte 0x4D gives
// n = 0x4D0000 and indexes 19 and 16, then two '=' because bytes i+1 and i+2 are missing: "TQ==".
// A 16-byte salt ends in "==", a 32-byte digest in one "=", and a 24-byte token has none.
std::string SimBase64UrlEncode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= bytes[i + 2];
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? Alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[n & 63] : '=';
    }
    return out;
}

// Gathers 6 bits per alphabet character and emits a byte once 8 or more are pending. For "TQ==",
// bits become 19<<6|16 with 12 pending, so byte (bits >> 4) & 0xFF = 0x4D is emitted and the 4
// leftover bits are dropped. At most 14 low bits are ever read, so bits shifting past 32 does not
// matter.
std::vector<std::uint8_t> SimBase64UrlDecode(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const char* at = std::char_traits<char>::find(Alphabet, 64, c);
        if (at == nullptr)
            continue; // padding and anything else carry no bits
        bits = (bits << 6) | static_cast<std::uint32_t>(at - Alphabet);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
        }
    }
    return out;
}

std::string SimHubNewSalt(std::mt19937& random) {
    return SimBase64UrlEncode(RandomBytes(random, 16));
}

// The decoded salt bytes are hashed, not the salt text, so padding or stray characters in the salt
// text do not change the result.
std::string SimHubPassHash(const std::string& password, const std::string& salt) {
    std::vector<std::uint8_t> input = SimBase64UrlDecode(salt);
    auto pass = Cp1251(password);
    input.insert(input.end(), pass.begin(), pass.end());
    std::vector<std::uint8_t> digest(SHA256_DIGEST_LENGTH);
    SHA256(input.data(), input.size(), digest.data());
    return SimBase64UrlEncode(digest);
}

std::string SimHubNewToken(std::mt19937& random) {
    return SimBase64UrlEncode(RandomBytes(random, 24));
}
