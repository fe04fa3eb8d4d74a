#pragma once
// TEthernet_KT50_Pack: the UDP datagram exchanged with an Ethernet-to-RS-485 converter.
//
//   offset 0  Version   high nibble = protocol version 1 (sent as 0x10)
//          1  Length    payload bytes
//          2  Number    datagram counter, high byte first
//          4  PackType  low nibble: 0 = data (sent as 0x10), 2 = acknowledgement
//          5  Data      one line frame, checksum included

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct TEthernet_KT50_Pack {
    static constexpr std::size_t HeaderSize = 5;
    static constexpr std::uint8_t VersionByte = 0x10;
    static constexpr std::uint8_t DataType = 0x10;
    static constexpr std::uint8_t AckType = 0x02; // low nibble

    std::uint8_t Version = VersionByte;
    std::uint8_t Length = 0;
    std::uint16_t Number = 0;
    std::uint8_t PackType = DataType;
    std::span<const std::uint8_t> Data; // points into the datagram it was decoded from

    bool IsVersion1() const { return (Version >> 4) == 1; }
    bool IsAcknowledgement() const { return (PackType & 0x0F) == AckType; }

    // The datagram for a payload (at most 255 bytes are carried).
    static std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> payload,
                                            std::uint16_t number, std::uint8_t packType = DataType);
    // False when the datagram is shorter than its header or than the length it announces.
    static bool Decode(std::span<const std::uint8_t> datagram, TEthernet_KT50_Pack& pack);
};
