#pragma once
// RC5 with 32-bit words (RC5-32/r) in electronic-codebook mode, the cipher of the storage
// file and of the enveloped state description file. The key is always stretched to 64
// bytes by repeating it, so the cipher equals standard RC5-32/r/64 on the stretched key.
// A final remainder of fewer than 8 bytes is never enciphered.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

class TRC5W32 {
public:
    static constexpr std::size_t BlockSize = 8;
    static constexpr std::size_t KeySize = 64;

    TRC5W32(std::span<const std::uint8_t> key, std::uint8_t rounds);

    // Key from a text taken as its UTF-16LE bytes (the text is UTF-8).
    static TRC5W32 FromText(std::string_view text, std::uint8_t rounds);

    void EncryptBlock(std::uint32_t& a, std::uint32_t& b) const;
    void DecryptBlock(std::uint32_t& a, std::uint32_t& b) const;

    // In place: every whole 8-byte block; a remainder is left as it is.
    void Encrypt(std::span<std::uint8_t> data) const;
    void Decrypt(std::span<std::uint8_t> data) const;

    // Stream forms. In place from the current position (count 0: up to the end); the
    // position is left where it was. False only when reading or writing fails.
    bool EncryptStream(std::iostream& stream, std::uint64_t count = 0) const;
    bool DecryptStream(std::iostream& stream, std::uint64_t count = 0) const;
    // From the source's current position to the destination; a final remainder of fewer
    // than 8 bytes is copied unchanged.
    bool EncryptCopy(std::ostream& destination, std::istream& source,
                     std::uint64_t count = 0) const;
    bool DecryptCopy(std::ostream& destination, std::istream& source,
                     std::uint64_t count = 0) const;

    const std::vector<std::uint32_t>& RoundKeys() const { return FS; }

private:
    bool StreamInPlace(std::iostream& stream, std::uint64_t count, bool encrypt) const;
    bool StreamCopy(std::ostream& destination, std::istream& source, std::uint64_t count,
                    bool encrypt) const;

    std::uint8_t FRounds;
    std::vector<std::uint32_t> FS;
};

// UTF-8 text to UTF-16LE bytes (characters outside the BMP as surrogate pairs; invalid
// sequences become U+FFFD).
std::vector<std::uint8_t> Utf8ToUtf16LE(std::string_view text);
