#include "descriptions/RC5.h"

#include <algorithm>
#include <bit>
#include <istream>
#include <ostream>

namespace {

constexpr std::uint32_t P32 = 0xB7E15163u;
constexpr std::uint32_t Q32 = 0x9E3779B9u;

std::uint32_t LoadLE(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void StoreLE(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Bytes left in the stream from its current position, or -1 when it cannot seek.
std::int64_t Remaining(std::istream& s) {
    const auto here = s.tellg();
    if (here < 0) {
        return -1;
    }
    s.seekg(0, std::ios::end);
    const auto end = s.tellg();
    s.seekg(here);
    if (end < 0 || !s) {
        return -1;
    }
    return static_cast<std::int64_t>(end - here);
}

} // namespace

TRC5W32::TRC5W32(std::span<const std::uint8_t> key, std::uint8_t rounds)
    : FRounds(rounds), FS(2 * static_cast<std::size_t>(rounds) + 2) {
    // The key is repeated up to 64 bytes; a longer key is cut. An empty key stays zero.
    std::uint8_t k[KeySize] = {};
    if (!key.empty()) {
        for (std::size_t i = 0; i < KeySize; ++i) {
            k[i] = key[i % key.size()];
        }
    }
    std::uint32_t l[KeySize / 4];
    for (std::size_t i = 0; i < KeySize / 4; ++i) {
        l[i] = LoadLE(k + 4 * i);
    }
    const std::size_t t = FS.size();
    FS[0] = P32;
    for (std::size_t i = 1; i < t; ++i) {
        FS[i] = FS[i - 1] + Q32;
    }
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    const std::size_t steps = 3 * std::max<std::size_t>(t, KeySize / 4);
    for (std::size_t s = 0; s < steps; ++s) {
        a = FS[i] = std::rotl(FS[i] + a + b, 3);
        b = l[j] = std::rotl(l[j] + a + b, static_cast<int>((a + b) & 31));
        i = (i + 1) % t;
        j = (j + 1) % (KeySize / 4);
    }
}

TRC5W32 TRC5W32::FromText(std::string_view text, std::uint8_t rounds) {
    const auto bytes = Utf8ToUtf16LE(text);
    return TRC5W32(bytes, rounds);
}

void TRC5W32::EncryptBlock(std::uint32_t& a, std::uint32_t& b) const {
    a += FS[0];
    b += FS[1];
    for (std::size_t k = 1; k <= FRounds; ++k) {
        a = std::rotl(a ^ b, static_cast<int>(b & 31)) + FS[2 * k];
        b = std::rotl(b ^ a, static_cast<int>(a & 31)) + FS[2 * k + 1];
    }
}

void TRC5W32::DecryptBlock(std::uint32_t& a, std::uint32_t& b) const {
    for (std::size_t k = FRounds; k >= 1; --k) {
        b = std::rotr(b - FS[2 * k + 1], static_cast<int>(a & 31)) ^ a;
        a = std::rotr(a - FS[2 * k], static_cast<int>(b & 31)) ^ b;
    }
    b -= FS[1];
    a -= FS[0];
}

void TRC5W32::Encrypt(std::span<std::uint8_t> data) const {
    for (std::size_t p = 0; p + BlockSize <= data.size(); p += BlockSize) {
        std::uint32_t a = LoadLE(&data[p]);
        std::uint32_t b = LoadLE(&data[p + 4]);
        EncryptBlock(a, b);
        StoreLE(&data[p], a);
        StoreLE(&data[p + 4], b);
    }
}

void TRC5W32::Decrypt(std::span<std::uint8_t> data) const {
    for (std::size_t p = 0; p + BlockSize <= data.size(); p += BlockSize) {
        std::uint32_t a = LoadLE(&data[p]);
        std::uint32_t b = LoadLE(&data[p + 4]);
        DecryptBlock(a, b);
        StoreLE(&data[p], a);
        StoreLE(&data[p + 4], b);
    }
}

bool TRC5W32::StreamInPlace(std::iostream& stream, std::uint64_t count, bool encrypt) const {
    try {
        const auto start = stream.tellg();
        if (count == 0) {
            const auto left = Remaining(stream);
            if (left < 0) {
                return false;
            }
            count = static_cast<std::uint64_t>(left);
        }
        auto pos = start;
        std::uint8_t block[BlockSize];
        for (; count >= BlockSize; count -= BlockSize) {
            stream.seekg(pos);
            if (!stream.read(reinterpret_cast<char*>(block), BlockSize)) {
                return false;
            }
            encrypt ? Encrypt(block) : Decrypt(block);
            stream.seekp(pos);
            if (!stream.write(reinterpret_cast<const char*>(block), BlockSize)) {
                return false;
            }
            pos += static_cast<std::streamoff>(BlockSize);
        }
        stream.seekg(start);
        stream.seekp(start);
        return static_cast<bool>(stream);
    } catch (...) {
        return false;
    }
}

bool TRC5W32::StreamCopy(std::ostream& destination, std::istream& source, std::uint64_t count,
                         bool encrypt) const {
    try {
        if (count == 0) {
            const auto left = Remaining(source);
            if (left < 0) {
                return false;
            }
            count = static_cast<std::uint64_t>(left);
        }
        std::uint8_t block[BlockSize];
        while (count > 0) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, BlockSize));
            if (!source.read(reinterpret_cast<char*>(block), static_cast<std::streamsize>(n))) {
                return false;
            }
            if (n == BlockSize) {
                encrypt ? Encrypt(block) : Decrypt(block);
            }
            if (!destination.write(reinterpret_cast<const char*>(block),
                                   static_cast<std::streamsize>(n))) {
                return false;
            }
            count -= n;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TRC5W32::EncryptStream(std::iostream& stream, std::uint64_t count) const {
    return StreamInPlace(stream, count, true);
}

bool TRC5W32::DecryptStream(std::iostream& stream, std::uint64_t count) const {
    return StreamInPlace(stream, count, false);
}

bool TRC5W32::EncryptCopy(std::ostream& destination, std::istream& source,
                          std::uint64_t count) const {
    return StreamCopy(destination, source, count, true);
}

bool TRC5W32::DecryptCopy(std::ostream& destination, std::istream& source,
                          std::uint64_t count) const {
    return StreamCopy(destination, source, count, false);
}

std::vector<std::uint8_t> Utf8ToUtf16LE(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2);
    auto put = [&out](std::uint32_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        std::uint32_t min = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            len = 0;
        }
        if (len == 0) {
            cp = 0xFFFD;
            len = 1;
        } else if (len > 1) {
            bool ok = i + len <= text.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                const auto cc = static_cast<std::uint8_t>(text[i + k]);
                ok = (cc & 0xC0) == 0x80;
                cp = (cp << 6) | (cc & 0x3F);
            }
            if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                cp = 0xFFFD;
                len = 1;
            }
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += len;
    }
    return out;
}
