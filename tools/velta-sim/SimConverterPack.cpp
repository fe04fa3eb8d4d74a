#include "SimConverterPack.h"

std::optional<TSimConverterPack> ParseConverterPack(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < 5 || (datagram[0] >> 4) != 1)
        return std::nullopt;
    std::size_t length = datagram[1];
    if (datagram.size() < 5 + length)
        return std::nullopt;
    TSimConverterPack pack;
    pack.FNumber = static_cast<std::uint16_t>(datagram[2] << 8 | datagram[3]);
    pack.FType = datagram[4] & 0x0F;
    pack.FData.assign(datagram.begin() + 5,
                      datagram.begin() + 5 + static_cast<std::ptrdiff_t>(length));
    return pack;
}

std::vector<std::uint8_t> BuildConverterPack(std::uint16_t number, std::uint8_t type,
                                             std::span<const std::uint8_t> data) {
    std::size_t length = data.size() > 255 ? 255 : data.size();
    std::vector<std::uint8_t> out{
        0x10, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(0x10 | (type & 0x0F))};
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(data[i]);
    return out;
}
