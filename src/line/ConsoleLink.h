#pragma once
// The packet link between the program and a KT50 console: packet layout, CRC-16/ARC body
// checksum, the per-console scrambling with its running mask, byte stuffing behind the
// 0xFF start byte, and a receiver that rebuilds packets from the bytes of the port.
// Everything here is pure and works in fixed buffers; both ends of the link (the line
// engine and the simulated console) use it. The layout is written down in
// docs/console-link.md.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ConsoleLink {

// Packet types (low nibble of the type byte).
enum EPackType : std::uint8_t {
    PT_POLL = 1,
    PT_NO_DATA = 2,
    PT_DATA = 4,
    PT_ACK = 5,
    PT_COMMAND = 7,
};

// Data types: what a command carries, or what a data packet from the console holds.
enum EDataType : std::uint8_t {
    DT_EVENT_NEW = 2,
    DT_EVENT_OLD = 4,
    DT_EVENT_INITIATIVE = 6,
    DT_CONSOLE_COMMAND = 7,    // command to the console itself
    DT_CONSOLE_ANSWER = 8,     // answer to a console command
    DT_TRANSLATED_COMMAND = 9, // device command carried through the console
    DT_TRANSLATED_ANSWER = 10, // the device's answer to it
    DT_OTHER_ANSWER = 12,      // answer to any other command
};

// Link results: 0 success, 1..99 errors reported by the console, 100 and above failures
// of the link itself.
enum ELinkResult : int {
    LR_OK = 0,
    LR_NO_ANSWER = 100,
    LR_MARKER_CRC = 101, // CRC-8 of the marker wrong
    LR_BODY_CRC = 102,   // CRC-16 of the body wrong
    LR_LENGTH = 103,     // length byte too small, or bytes after the packet
    LR_TOO_LONG = 104,   // more than MaxWireBytes after stuffing
    LR_TYPE = 105,       // unknown packet type
    LR_ADDRESS = 106,    // console address 0, or not the one asked
    LR_FRAMING = 111,    // 0xFE followed by anything but 0x01 or 0x02
    LR_PORT = 112,       // port not usable
};

constexpr std::uint8_t StartByte = 0xFF;
constexpr std::uint8_t EscapeByte = 0xFE;
constexpr std::size_t MaxWireBytes = 600;   // after stuffing, start byte excluded
constexpr std::size_t MaxPacketBytes = 262; // marker 4 + length 1 + body 255 + CRC 2
constexpr std::size_t MarkerBytes = 4;

// Whether packets of this type carry a length, a body and the CRC-16.
constexpr bool HasBody(std::uint8_t type) {
    return (type & 0x0F) == PT_DATA || (type & 0x0F) == PT_COMMAND;
}

// CRC-16/ARC: polynomial 0xA001 from the low bit, initial value 0.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

// One packet in clear. Body holds what follows the length byte up to the checksum (data
// type first); its size is the length byte.
struct TPacket {
    std::uint8_t Addr = 0;    // console address 1..127
    std::uint8_t Counter = 0; // byte 2
    std::uint8_t Type = 0;    // byte 3 (packet type in the low nibble)
    std::uint8_t BodySize = 0;
    std::array<std::uint8_t, 255> Body{};

    std::span<const std::uint8_t> BodyView() const { return {Body.data(), BodySize}; }
    std::uint8_t DataType() const { return BodySize > 0 ? Body[0] : 0; }
    // The counter `nums` of commands and command answers.
    std::uint8_t Nums() const { return BodySize > 1 ? Body[1] : 0; }
    // Appends bytes to the body; false (nothing appended) past 255 bytes.
    bool Append(std::span<const std::uint8_t> bytes);
    bool Append(std::uint8_t byte) { return Append(std::span<const std::uint8_t>(&byte, 1)); }
};

TPacket Marker(std::uint8_t addr, std::uint8_t counter, std::uint8_t type);

// Bytes of a packet as they go on the wire, start byte included.
struct TWire {
    std::array<std::uint8_t, MaxWireBytes + 1> Bytes{};
    std::size_t Size = 0;
    std::span<const std::uint8_t> View() const { return {Bytes.data(), Size}; }
};

// Unstuffed packet bytes (possibly scrambled).
struct TRaw {
    std::array<std::uint8_t, MaxPacketBytes> Bytes{};
    std::size_t Size = 0;
    std::span<const std::uint8_t> View() const { return {Bytes.data(), Size}; }
};

// The packet bytes in clear with both checksums (no stuffing, no scrambling).
TRaw Build(const TPacket& packet);
// Scrambles packet bytes in place with the console's key (key 0: left in clear).
void Scramble(TRaw& raw, std::uint8_t key);
// Undoes Scramble when bit 7 of byte 1 is set; bit 7 is cleared.
void Unscramble(TRaw& raw, std::uint8_t key);
// Start byte plus the stuffed bytes; false when more than MaxWireBytes would result.
bool Stuff(const TRaw& raw, TWire& wire);
// Build, scramble with `key` (0 = clear), stuff. Size 0 when the packet does not fit.
TWire Encode(const TPacket& packet, std::uint8_t key);

// Checks unscrambled packet bytes and reads them into a packet.
ELinkResult Parse(std::span<const std::uint8_t> clear, TPacket& packet);

// Scrambling keys per console address (0 = none); the receiver needs them to tell where a
// scrambled packet ends.
using TKeys = std::array<std::uint8_t, 128>;

// Rebuilds packets from the bytes of the port: waits for the start byte, unstuffs,
// unscrambles with the console's key as the bytes arrive and ends the packet when its
// length is known and reached. A new start byte always begins a new packet.
class TReceiver {
public:
    enum EState { RS_IDLE, RS_PACKET, RS_DONE, RS_ERROR };

    explicit TReceiver(const TKeys* keys = nullptr) : FKeys(keys) {}
    void SetKeys(const TKeys* keys) { FKeys = keys; }
    void Reset();

    // Takes one byte. RS_DONE: Packet() holds a packet whose checksums were right;
    // RS_ERROR: Error() tells why; the next byte starts afresh after either.
    EState Feed(std::uint8_t byte);
    // Takes bytes until a packet is done or an error is found; `used` tells how many.
    EState Feed(std::span<const std::uint8_t> bytes, std::size_t& used);

    // At least this many more wire bytes are needed to finish the current packet (1 while
    // waiting for the start byte).
    std::size_t MinMoreBytes() const;
    EState State() const { return FState; }
    ELinkResult Error() const { return FError; }
    const TPacket& Packet() const { return FPacket; }
    // Whether the packet came scrambled (bit 7 of its first byte).
    bool WasScrambled() const { return FScrambled; }
    // The clear packet bytes of the last packet (also after a checksum error).
    std::span<const std::uint8_t> Clear() const { return FClear.View(); }

private:
    EState Fail(ELinkResult error);
    void TakeByte(std::uint8_t byte);
    std::size_t Expected() const;

    const TKeys* FKeys = nullptr;
    EState FState = RS_IDLE;
    ELinkResult FError = LR_OK;
    bool FEscape = false;
    bool FScrambled = false;
    std::uint8_t FMask = 0;
    std::size_t FWireCount = 0;
    TRaw FClear;
    TPacket FPacket;
};

} // namespace ConsoleLink
