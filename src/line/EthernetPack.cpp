#include "line/EthernetPack.h"

#include <algorithm>

std::vector<std::uint8_t> TEthernet_KT50_Pack::Encode(std::span<const std::uint8_t> payload,
                                                      std::uint16_t number, std::uint8_t packType) {
    const std::size_t n = std::min<std::size_t>(payload.size(), 255);
    std::vector<std::uint8_t> datagram(HeaderSize + n);
    datagram[0] = VersionByte;
    datagram[1] = static_cast<std::uint8_t>(n);
    datagram[2] = static_cast<std::uint8_t>(number >> 8);
    datagram[3] = static_cast<std::uint8_t>(number & 0xFF);
    datagram[4] = packType;
    std::copy(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n),
              datagram.begin() + HeaderSize);
    return datagram;
}

bool TEthernet_KT50_Pack::Decode(std::span<const std::uint8_t> datagram,
                                 TEthernet_KT50_Pack& pack) {
    if (datagram.size() < HeaderSize) {
        return false;
    }
    pack.Version = datagram[0];
    pack.Length = datagram[1];
    pack.Number = static_cast<std::uint16_t>(datagram[2] << 8 | datagram[3]);
    pack.PackType = datagram[4];
    if (datagram.size() - HeaderSize < pack.Length) {
        return false;
    }
    pack.Data = datagram.subspan(HeaderSize, pack.Length);
    return true;
}
