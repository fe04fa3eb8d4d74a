#include "common/StringBytes.h"

#include <algorithm>
#include <cstring>

TStringBytes::TStringBytes(std::string_view text) {
    initialize();
    appendRaw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TStringBytes::TStringBytes(char c) {
    initialize();
    auto b = static_cast<std::uint8_t>(c);
    appendRaw(&b, 1);
}

TStringBytes::TStringBytes(std::uint8_t b) {
    initialize();
    appendRaw(&b, 1);
}

TStringBytes::TStringBytes(std::span<const std::uint8_t> bytes) {
    initialize();
    appendRaw(bytes.data(), bytes.size());
}

TStringBytes TStringBytes::FromShortString(std::span<const std::uint8_t> shortString) {
    TStringBytes result;
    result.initialize();
    if (!shortString.empty()) {
        std::size_t n = std::min<std::size_t>(shortString[0], shortString.size() - 1);
        result.appendRaw(shortString.data() + 1, n);
    }
    return result;
}

void TStringBytes::initialize() {
    if (!FInitialized) {
        FInitialized = true;
        FData.fill(0);
    }
}

void TStringBytes::appendRaw(const std::uint8_t* bytes, std::size_t count) {
    std::size_t len = FData[0];
    std::size_t n = std::min(count, MaxSize - len);
    if (n > 0) {
        std::memcpy(FData.data() + 1 + len, bytes, n);
    }
    FData[0] = static_cast<std::uint8_t>(len + n);
}

void TStringBytes::setSize(std::size_t n) {
    initialize();
    n = std::min(n, MaxSize);
    std::fill(FData.begin() + 1, FData.begin() + 1 + static_cast<std::ptrdiff_t>(n), 0);
    FData[0] = static_cast<std::uint8_t>(n);
}

void TStringBytes::Delete(std::size_t pos, std::size_t count) {
    initialize();
    std::size_t len = FData[0];
    if (pos < 1 || pos > len || count == 0) {
        return;
    }
    count = std::min(count, len - pos + 1);
    std::memmove(FData.data() + pos, FData.data() + pos + count, len - pos - count + 1);
    FData[0] = static_cast<std::uint8_t>(len - count);
}

std::uint8_t* TStringBytes::getChar(std::size_t index) {
    initialize();
    if (index > FData[0]) {
        throw TRangeCheckError();
    }
    return FData.data() + index;
}

std::uint8_t TStringBytes::operator[](std::size_t index) const {
    return index < FData.size() ? FData[index] : 0;
}

std::uint8_t& TStringBytes::at(std::size_t index) {
    return *getChar(index);
}

std::vector<std::uint8_t> TStringBytes::AsShortstring() const {
    // Sized up front: GCC 12 reports a false -Warray-bounds for insert after a one-byte init.
    std::vector<std::uint8_t> out(Size() + 1);
    out[0] = static_cast<std::uint8_t>(Size());
    std::copy(data(), data() + Size(), out.begin() + 1);
    return out;
}

std::vector<std::uint8_t> TStringBytes::AsBytes() const {
    return std::vector<std::uint8_t>(data(), data() + Size());
}

std::string TStringBytes::AsString() const {
    return std::string(reinterpret_cast<const char*>(data()), Size());
}

TStringBytes& TStringBytes::operator+=(const TStringBytes& other) {
    initialize();
    appendRaw(other.data(), other.Size());
    return *this;
}

TStringBytes& TStringBytes::operator+=(std::uint8_t b) {
    initialize();
    appendRaw(&b, 1);
    return *this;
}

TStringBytes& TStringBytes::operator+=(char c) {
    return *this += static_cast<std::uint8_t>(c);
}

TStringBytes& TStringBytes::operator+=(std::string_view text) {
    initialize();
    appendRaw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return *this;
}

bool operator==(const TStringBytes& a, const TStringBytes& b) {
    if (!a.FInitialized || !b.FInitialized) {
        return false;
    }
    return a.Size() == b.Size() && std::memcmp(a.data(), b.data(), a.Size()) == 0;
}

bool operator!=(const TStringBytes& a, const TStringBytes& b) {
    if (!a.FInitialized || !b.FInitialized) {
        return false;
    }
    return !(a == b);
}
