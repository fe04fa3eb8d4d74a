#pragma once
// TStringBytes: the byte string that carries frames, commands, answers and raw event
// records. Up to 255 bytes, addressed from 1 like a length-prefixed string, plus an
// "initialised" flag: a value that was never assigned reads as empty and compares
// neither equal nor unequal to anything.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TRangeCheckError : public std::out_of_range {
public:
    TRangeCheckError() : std::out_of_range("range check error") {}
};

class TStringBytes {
public:
    static constexpr std::size_t MaxSize = 255;

    TStringBytes() = default;
    // Text and ANSI strings are taken byte for byte (code-page work happens at the edges).
    TStringBytes(std::string_view text);
    TStringBytes(const char* text) : TStringBytes(std::string_view(text)) {}
    TStringBytes(const std::string& text) : TStringBytes(std::string_view(text)) {}
    explicit TStringBytes(char c);
    explicit TStringBytes(std::uint8_t b);
    TStringBytes(std::span<const std::uint8_t> bytes);
    TStringBytes(const std::vector<std::uint8_t>& bytes)
        : TStringBytes(std::span<const std::uint8_t>(bytes)) {}
    TStringBytes(std::initializer_list<std::uint8_t> bytes)
        : TStringBytes(std::span<const std::uint8_t>(bytes.begin(), bytes.size())) {}

    // A length-prefixed string: byte 0 is the length.
    static TStringBytes FromShortString(std::span<const std::uint8_t> shortString);

    bool IsInitialize() const { return FInitialized; }
    bool IsEmpty() const { return Size() == 0; }
    std::size_t Size() const { return FInitialized ? FData[0] : 0; }
    void setSize(std::size_t n);
    void Delete(std::size_t pos, std::size_t count);

    // Address of byte Index (1-based); throws TRangeCheckError past the length.
    std::uint8_t* getChar(std::size_t index);
    // Unchecked read: bytes past the length read as whatever the buffer holds (zero when
    // never written); positions outside the buffer read as 0.
    std::uint8_t operator[](std::size_t index) const;
    // Checked write access.
    std::uint8_t& at(std::size_t index);
    void set(std::size_t index, std::uint8_t value) { at(index) = value; }

    std::vector<std::uint8_t> AsShortstring() const;
    std::vector<std::uint8_t> AsBytes() const;
    std::string AsString() const;
    const std::uint8_t* data() const { return FData.data() + 1; }

    TStringBytes& operator+=(const TStringBytes& other);
    TStringBytes& operator+=(std::uint8_t b);
    TStringBytes& operator+=(char c);
    TStringBytes& operator+=(std::string_view text);

    friend TStringBytes operator+(TStringBytes a, const TStringBytes& b) { return a += b; }
    friend TStringBytes operator+(TStringBytes a, std::uint8_t b) { return a += b; }
    friend TStringBytes operator+(std::uint8_t a, const TStringBytes& b) {
        return TStringBytes(a) += b;
    }
    friend TStringBytes operator+(TStringBytes a, char b) { return a += b; }
    friend TStringBytes operator+(char a, const TStringBytes& b) { return TStringBytes(a) += b; }
    friend TStringBytes operator+(TStringBytes a, std::string_view b) { return a += b; }
    friend TStringBytes operator+(std::string_view a, const TStringBytes& b) {
        return TStringBytes(a) += b;
    }
    friend TStringBytes operator+(TStringBytes a, const char* b) {
        return a += std::string_view(b);
    }
    friend TStringBytes operator+(const char* a, const TStringBytes& b) {
        return TStringBytes(a) += b;
    }

    // Both comparisons are false when either side was never assigned.
    friend bool operator==(const TStringBytes& a, const TStringBytes& b);
    friend bool operator!=(const TStringBytes& a, const TStringBytes& b);
    friend bool operator==(const TStringBytes& a, std::string_view b) {
        return a == TStringBytes(b);
    }
    friend bool operator!=(const TStringBytes& a, std::string_view b) {
        return a != TStringBytes(b);
    }
    friend bool operator==(const TStringBytes& a, const char* b) { return a == TStringBytes(b); }
    friend bool operator!=(const TStringBytes& a, const char* b) { return a != TStringBytes(b); }

private:
    void initialize();
    void appendRaw(const std::uint8_t* bytes, std::size_t count);

    bool FInitialized = false;
    std::array<std::uint8_t, MaxSize + 1> FData{}; // FData[0] is the length
};
