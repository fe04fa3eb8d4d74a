#include "SimScenario.h"

#include <algorithm>
#include <cmath>

namespace {

int UnsignedWidth(std::uint64_t value) {
    int width = 1;
    while (width < 8 && (value >> (8 * width)) != 0)
        ++width;
    return width;
}

int SignedWidth(std::int64_t value) {
    if (value >= -128 && value <= 127)
        return 1;
    if (value >= -32768 && value <= 32767)
        return 2;
    if (value >= INT32_MIN && value <= INT32_MAX)
        return 4;
    return 8;
}

void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Fixed point as the devices send it: integer byte plus a fraction in 255ths.
std::pair<std::uint8_t, std::uint8_t> FixedBytes(double value, bool isSigned) {
    if (!isSigned) {
        value = std::clamp(value, 0.0, 255.0);
        double whole = std::floor(value);
        long fraction = std::lround((value - whole) * 255);
        if (fraction > 255)
            fraction = 255;
        return {static_cast<std::uint8_t>(fraction), static_cast<std::uint8_t>(whole)};
    }
    value = std::clamp(value, -128.0, 127.0);
    double whole = std::trunc(value);
    long fraction = std::clamp(std::lround((value - whole) * 255), -128L, 127L);
    return {static_cast<std::uint8_t>(static_cast<std::int8_t>(fraction)),
            static_cast<std::uint8_t>(static_cast<std::int8_t>(whole))};
}

} // namespace

TSimTaggedValue TSimTaggedValue::Integer(std::int64_t value, int length) {
    TSimTaggedValue v;
    v.FTag = value < 0 ? 2 : 1;
    v.FInt = value;
    v.FLength = length;
    return v;
}

TSimTaggedValue TSimTaggedValue::Fixed(double value) {
    TSimTaggedValue v;
    v.FTag = value < 0 ? 6 : 3;
    v.FFixed = value;
    return v;
}

TSimTaggedValue TSimTaggedValue::Text(std::string text) {
    TSimTaggedValue v;
    v.FTag = 5;
    v.FText = std::move(text);
    return v;
}

TSimTaggedValue TSimTaggedValue::Bytes(std::vector<std::uint8_t> bytes) {
    TSimTaggedValue v;
    v.FTag = 9;
    v.FBytes = std::move(bytes);
    return v;
}

TSimTaggedValue TSimTaggedValue::Marker(std::uint8_t tag) {
    TSimTaggedValue v;
    v.FTag = tag;
    return v;
}

TSimTaggedValue TSimTaggedValue::Raw(std::vector<std::uint8_t> bytes) {
    TSimTaggedValue v;
    v.FRaw = true;
    v.FBytes = std::move(bytes);
    return v;
}

std::vector<std::uint8_t> TSimTaggedValue::Encode() const {
    if (FRaw)
        return FBytes;
    std::vector<std::uint8_t> out{FTag};
    switch (FTag) {
    case 1:
    case 4: {
        auto value = static_cast<std::uint64_t>(FInt);
        int width = FLength > 0 ? std::min(FLength, 8) : UnsignedWidth(value);
        out.push_back(static_cast<std::uint8_t>(width));
        AppendLittleEndian(out, value, width);
        break;
    }
    case 2: {
        int width = FLength > 0 ? std::min(FLength, 8) : SignedWidth(FInt);
        out.push_back(static_cast<std::uint8_t>(width));
        AppendLittleEndian(out, static_cast<std::uint64_t>(FInt), width);
        break;
    }
    case 3:
    case 6:
    case 7: {
        auto [fraction, whole] = FixedBytes(FFixed, FTag == 6);
        out.insert(out.end(), {2, fraction, whole});
        break;
    }
    case 5: {
        std::size_t n = std::min<std::size_t>(FText.size(), 200);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), FText.begin(), FText.begin() + static_cast<std::ptrdiff_t>(n));
        break;
    }
    case 8: {
        std::size_t n = std::min<std::size_t>(FFixedList.size(), 100);
        out.push_back(static_cast<std::uint8_t>(2 * n));
        for (std::size_t i = 0; i < n; ++i) {
            auto [fraction, whole] = FixedBytes(FFixedList[i], false);
            out.push_back(fraction);
            out.push_back(whole);
        }
        break;
    }
    case 9: {
        std::size_t n = std::min<std::size_t>(FBytes.size(), 200);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), FBytes.begin(), FBytes.begin() + static_cast<std::ptrdiff_t>(n));
        break;
    }
    default: // bare markers 253..255 and tags the device does not know
        break;
    }
    return out;
}

const TSimDevice* TSimScenario::FindDevice(int address) const {
    for (const auto& d : FDevices)
        if (d.FAddress == address)
            return &d;
    return nullptr;
}

TSimDevice* TSimScenario::FindDevice(int address) {
    for (auto& d : FDevices)
        if (d.FAddress == address)
            return &d;
    return nullptr;
}
