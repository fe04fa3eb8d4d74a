#pragma once
// The device packets of the core server's line service, as they travel in the `Data` text
// of SendData and OnData: the byte layout, the 16-bit packet numbers and the hex text.
//
// Request, normal form:        n, 3, num lo, num hi, body (command code and data)
// Request, retranslator form:  n, 7, num lo, num hi, address, 0 x 5, body
// Answer types 3/4 (normal) carry code and data from byte 5; types 7/8 (retranslator)
// carry the device address in byte 5 and code and data from byte 11.

#include "common/StringBytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RpcPacket {

// Each byte as two upper-case hex digits, high digit first, no separators.
std::string ToHex(const std::vector<std::uint8_t>& bytes);
// Pairs from the start (either case); stops at the first pair that is not two hex digits.
std::vector<std::uint8_t> FromHex(std::string_view text);

// Packet of a request frame (bytes 1..L without checksum: address, L, key, command, data):
// its body is frame bytes 4..L. Empty for a frame shorter than 4 bytes or a body that does
// not fit the length byte.
std::vector<std::uint8_t> BuildRequest(const TStringBytes& frame, std::uint16_t number,
                                       bool retranslator);
// Normal-form packet around a body given as it stands.
std::vector<std::uint8_t> BuildNormal(const std::vector<std::uint8_t>& body, std::uint16_t number);

// What an answer packet says.
struct TAnswer {
    std::uint8_t Type = 0;
    std::uint16_t Number = 0;
    // The answer as a line frame without checksum: address (1 in the normal form), L,
    // code, data. Empty when the packet holds no code.
    TStringBytes Frame;
};

// Decodes an answer packet; nothing for a packet of another type, one shorter than its
// length byte, or one whose length byte is shorter than its form (4 bytes for types 3 and
// 4, 10 for 7 and 8). Bytes beyond the length byte are not part of the packet.
std::optional<TAnswer> DecodeAnswer(const std::vector<std::uint8_t>& packet);

// The type-and-version report of a type 4 answer with code 0: "<type> <version>", the
// version from bytes 7 and 8 when the packet is longer than 7 bytes. Nothing otherwise,
// nor for a packet that DecodeAnswer does not take.
std::optional<std::string> DeviceVersionReport(const std::vector<std::uint8_t>& packet);

// A subscriber text "... (host:port)" names this client: longer than 6 characters, holds
// the subscriber name, and the host and port between the last ")" and the "(" before it
// match.
bool ValidClient(std::string_view subscriber, std::string_view subscriberName,
                 std::string_view clientHost, int clientPort);

} // namespace RpcPacket
