#include "line/ConsoleLink.h"

#include "line/Crc8.h"

#include <algorithm>

namespace ConsoleLink {

namespace {
constexpr std::size_t LengthIndex = 4; // byte 5: the length byte, never scrambled
constexpr std::size_t MinBodyPacket = MarkerBytes + 1 + 2;

bool KnownType(std::uint8_t type) {
    switch (type & 0x0F) {
    case PT_POLL:
    case PT_NO_DATA:
    case PT_DATA:
    case PT_ACK:
    case PT_COMMAND:
        return true;
    default:
        return false;
    }
}

// The running mask: every scrambled byte is XORed with it, then it steps through the
// CRC-8 table. Byte 1 carries the flag, byte 2 seeds the mask, byte 5 stays in clear.
void ApplyMask(TRaw& raw, std::uint8_t key) {
    if (raw.Size < MarkerBytes) {
        return;
    }
    const std::uint8_t* table = Crc8::Table();
    std::uint8_t mask = static_cast<std::uint8_t>(raw.Bytes[1] ^ key);
    for (std::size_t i = 2; i < raw.Size; ++i) {
        if (i == LengthIndex) {
            continue;
        }
        raw.Bytes[i] ^= mask;
        mask = table[mask];
    }
}
} // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes, std::uint16_t crc) {
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

bool TPacket::Append(std::span<const std::uint8_t> bytes) {
    if (BodySize + bytes.size() > Body.size()) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), Body.begin() + BodySize);
    BodySize = static_cast<std::uint8_t>(BodySize + bytes.size());
    return true;
}

TPacket Marker(std::uint8_t addr, std::uint8_t counter, std::uint8_t type) {
    TPacket p;
    p.Addr = addr;
    p.Counter = counter;
    p.Type = type;
    return p;
}

TRaw Build(const TPacket& packet) {
    TRaw raw;
    raw.Bytes[0] = static_cast<std::uint8_t>(packet.Addr & 0x7F);
    raw.Bytes[1] = packet.Counter;
    raw.Bytes[2] = packet.Type;
    raw.Bytes[3] = Crc8::Compute(std::span<const std::uint8_t>(raw.Bytes.data(), 3));
    raw.Size = MarkerBytes;
    if (!HasBody(packet.Type)) {
        return raw;
    }
    raw.Bytes[LengthIndex] = packet.BodySize;
    std::copy_n(packet.Body.begin(), packet.BodySize, raw.Bytes.begin() + 5);
    raw.Size = 5 + packet.BodySize;
    const std::uint16_t crc =
        Crc16(std::span<const std::uint8_t>(raw.Bytes.data() + LengthIndex, 1 + packet.BodySize));
    raw.Bytes[raw.Size++] = static_cast<std::uint8_t>(crc & 0xFF);
    raw.Bytes[raw.Size++] = static_cast<std::uint8_t>(crc >> 8);
    return raw;
}

void Scramble(TRaw& raw, std::uint8_t key) {
    if (key == 0 || raw.Size < MarkerBytes) {
        return;
    }
    ApplyMask(raw, key);
    raw.Bytes[0] |= 0x80;
}

void Unscramble(TRaw& raw, std::uint8_t key) {
    if (raw.Size == 0 || (raw.Bytes[0] & 0x80) == 0) {
        return;
    }
    raw.Bytes[0] &= 0x7F;
    ApplyMask(raw, key);
}

bool Stuff(const TRaw& raw, TWire& wire) {
    wire.Size = 0;
    wire.Bytes[wire.Size++] = StartByte;
    for (std::size_t i = 0; i < raw.Size; ++i) {
        const std::uint8_t b = raw.Bytes[i];
        const bool escaped = b == StartByte || b == EscapeByte;
        if (wire.Size - 1 + (escaped ? 2 : 1) > MaxWireBytes) {
            wire.Size = 0;
            return false;
        }
        if (escaped) {
            wire.Bytes[wire.Size++] = EscapeByte;
            wire.Bytes[wire.Size++] = b == StartByte ? 0x01 : 0x02;
        } else {
            wire.Bytes[wire.Size++] = b;
        }
    }
    return true;
}

TWire Encode(const TPacket& packet, std::uint8_t key) {
    TRaw raw = Build(packet);
    Scramble(raw, key);
    TWire wire;
    Stuff(raw, wire);
    return wire;
}

ELinkResult Parse(std::span<const std::uint8_t> clear, TPacket& packet) {
    if (clear.size() < MarkerBytes) {
        return LR_LENGTH;
    }
    if (Crc8::Compute(clear.first(3)) != clear[3]) {
        return LR_MARKER_CRC;
    }
    if (!KnownType(clear[2])) {
        return LR_TYPE;
    }
    packet = TPacket{};
    packet.Addr = static_cast<std::uint8_t>(clear[0] & 0x7F);
    packet.Counter = clear[1];
    packet.Type = clear[2];
    if (packet.Addr == 0) {
        return LR_ADDRESS;
    }
    if (!HasBody(packet.Type)) {
        return clear.size() == MarkerBytes ? LR_OK : LR_LENGTH;
    }
    if (clear.size() < MinBodyPacket) {
        return LR_LENGTH;
    }
    const std::size_t n = clear[LengthIndex];
    if (n == 0 || clear.size() != 5 + n + 2) {
        return LR_LENGTH;
    }
    const std::uint16_t crc = Crc16(clear.subspan(LengthIndex, 1 + n));
    const std::uint16_t got = static_cast<std::uint16_t>(clear[5 + n] | (clear[6 + n] << 8));
    if (crc != got) {
        return LR_BODY_CRC;
    }
    packet.Append(clear.subspan(5, n));
    return LR_OK;
}

// ---------------------------------------------------------------- receiver

void TReceiver::Reset() {
    FState = RS_IDLE;
    FError = LR_OK;
    FEscape = false;
    FScrambled = false;
    FMask = 0;
    FWireCount = 0;
    FClear.Size = 0;
}

TReceiver::EState TReceiver::Fail(ELinkResult error) {
    FError = error;
    FState = RS_ERROR;
    return FState;
}

std::size_t TReceiver::Expected() const {
    if (FClear.Size < 3 || !HasBody(FClear.Bytes[2])) {
        return MarkerBytes;
    }
    if (FClear.Size <= LengthIndex) {
        return MinBodyPacket;
    }
    return 5 + static_cast<std::size_t>(FClear.Bytes[LengthIndex]) + 2;
}

std::size_t TReceiver::MinMoreBytes() const {
    if (FState != RS_PACKET) {
        return 1;
    }
    const std::size_t expected = Expected();
    const std::size_t left = expected > FClear.Size ? expected - FClear.Size : 0;
    return std::max<std::size_t>(1, left);
}

void TReceiver::TakeByte(std::uint8_t b) {
    const std::size_t i = FClear.Size;
    if (i == 0) {
        FScrambled = (b & 0x80) != 0;
        b &= 0x7F;
    } else if (i == 1) {
        const std::uint8_t key = FKeys != nullptr ? (*FKeys)[FClear.Bytes[0]] : 0;
        FMask = static_cast<std::uint8_t>(b ^ key);
    } else if (FScrambled && i != LengthIndex) {
        b ^= FMask;
        FMask = Crc8::Table()[FMask];
    }
    FClear.Bytes[FClear.Size++] = b;
}

TReceiver::EState TReceiver::Feed(std::uint8_t byte) {
    if (FState == RS_DONE || FState == RS_ERROR) {
        Reset();
    }
    if (byte == StartByte) {
        // A start byte always begins a packet; a half-read one is given up.
        Reset();
        FState = RS_PACKET;
        return FState;
    }
    if (FState == RS_IDLE) {
        return FState;
    }
    if (++FWireCount > MaxWireBytes) {
        return Fail(LR_TOO_LONG);
    }
    if (FEscape) {
        FEscape = false;
        if (byte != 0x01 && byte != 0x02) {
            return Fail(LR_FRAMING);
        }
        byte = byte == 0x01 ? StartByte : EscapeByte;
    } else if (byte == EscapeByte) {
        FEscape = true;
        return FState;
    }
    TakeByte(byte);
    if (FClear.Size == 3 && !KnownType(FClear.Bytes[2])) {
        // Checked at once so a garbled type cannot make us wait for a body.
        return Fail(LR_TYPE);
    }
    if (FClear.Size == LengthIndex + 1 && HasBody(FClear.Bytes[2]) &&
        FClear.Bytes[LengthIndex] == 0) {
        return Fail(LR_LENGTH);
    }
    if (FClear.Size < Expected()) {
        return FState;
    }
    const ELinkResult r = Parse(FClear.View(), FPacket);
    if (r != LR_OK) {
        return Fail(r);
    }
    FState = RS_DONE;
    return FState;
}

TReceiver::EState TReceiver::Feed(std::span<const std::uint8_t> bytes, std::size_t& used) {
    used = 0;
    EState state = FState == RS_DONE || FState == RS_ERROR ? RS_IDLE : FState;
    while (used < bytes.size()) {
        state = Feed(bytes[used++]);
        if (state == RS_DONE || state == RS_ERROR) {
            break;
        }
    }
    return state;
}

} // namespace ConsoleLink
