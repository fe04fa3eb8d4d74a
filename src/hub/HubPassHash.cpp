/*
 * Builds the hub login's password hash. The salt is decoded from base64url, the password in 1251
 * is appended, SHA-256 is taken with OpenSSL, and the digest is encoded back to base64url. The
 * encoder and decoder share one 64-character alphabet, where each character's index is its 6-bit
 * value.
 */
#include "hub/HubPassHash.h"

#include "common/CodePage.h"

#include <array>
#include <openssl/evp.h>

namespace {

constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int DigitValue(char c) {
    const std::size_t pos = Alphabet.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

} // namespace

std::string TIdEncoderWEB::Encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // Each started group of three bytes yields four characters: 32 digest bytes give 11 groups, 44
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form a 24-bit value that is cut into four 6-bit indexes, high bits first.
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += Alphabet[(v >> 6) & 63];
        out += Alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One leftover byte gives two characters and two pads; two leftover bytes give three
    // characters and one pad.
    if (rest == 1) {
        const std::uint32_t v = bytes[i] << 16;
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<std::uint8_t> TIdDecoderWEB::Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        const int value = DigitValue(c);
        if (value < 0) {
            continue;
        }
        // Bits gather six at a time, and once eight are held the top byte is emitted: the second
        // character completes the first byte and leaves 4 bits over.
        acc = (acc << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::string MakePassHash(std::string_view password, std::string_view salt) {
    std::vector<std::uint8_t> data = TIdDecoderWEB::Decode(salt);
    const std::string passwordBytes = Utf8ToCp1251(password);
    data.insert(data.end(), passwordBytes.begin(), passwordBytes.end());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // A failed digest or one not 32 bytes long yields an empty hash rather than a partial one.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != 32) {
        return {};
    }
    return TIdEncoderWEB::Encode(
        std::vector<std::uint8_t>(digest.begin(), digest.begin() + length));
}
