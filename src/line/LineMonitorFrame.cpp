#include "line/LineMonitorFrame.h"

#include "line/CommandNames.h"
#include "line/Crc8.h"

namespace {
constexpr std::uint8_t ScrambleBit = 0x80;
}

int AnswerFrameMask(std::uint8_t answerAddressByte, std::uint8_t requestAddressByte,
                    std::uint8_t requestMask) {
    // A request with the bit set went with a key we hold (or is the key offer itself).
    if ((answerAddressByte & ScrambleBit) != 0 && (requestAddressByte & ScrambleBit) == 0) {
        return UnknownMask;
    }
    return requestMask;
}

int RequestSessionKey(const TMonitorFrame& frame) {
    if (frame.Dir != FD_TX || frame.Size < 3 || (frame.Bytes[0] & ScrambleBit) == 0 ||
        frame.Bytes[2] == 0 || frame.Mask == UnknownMask) {
        return -1;
    }
    return (frame.Mask ^ frame.Bytes[2]) & 0xFF;
}

TDecodedFrame DecodeFrame(std::span<const std::uint8_t> wire, EFrameDir dir, int mask) {
    TDecodedFrame d;
    if (wire.empty()) {
        return d;
    }
    d.Address = wire[0] & 0x7F;
    // Request: address, L, key byte, command, data, CRC. Answer: address, L, code, data, CRC.
    const std::size_t codeAt = dir == FD_TX ? 3 : 2;
    const std::size_t length = wire.size() >= 2 ? wire[1] : 0;
    d.Complete = wire.size() > codeAt + 1 && wire.size() == length + 1;
    if (d.Complete) {
        d.CrcOk = Crc8::Compute(wire.first(length)) == wire[length];
    }
    const bool scrambledBit = (wire[0] & ScrambleBit) != 0;
    // A request's body is scrambled only with a key byte; an answer follows its request.
    const bool bodyScrambled = scrambledBit && (dir == FD_RX || (wire.size() > 2 && wire[2] != 0));
    d.Scrambled = bodyScrambled && mask == UnknownMask;
    const std::uint8_t m = d.Scrambled || mask == UnknownMask ? 0 : static_cast<std::uint8_t>(mask);
    // The checksum is the last byte of a complete frame; a short one has none.
    const std::size_t bodyEnd = d.Complete ? length : wire.size();
    if (wire.size() > codeAt && bodyEnd > codeAt && !d.Scrambled) {
        d.Code = wire[codeAt] ^ m;
        const auto code = static_cast<std::uint8_t>(d.Code);
        d.Name = dir == FD_TX ? CommandTable::CommandName(code) : CommandTable::AnswerName(code);
        d.KnownCode = dir == FD_TX ? CommandTable::HasRows(code) : !d.Name.empty();
    }
    for (std::size_t i = codeAt + (d.Scrambled ? 0 : 1); i < bodyEnd; ++i) {
        d.Data.push_back(static_cast<std::uint8_t>(wire[i] ^ m));
    }
    return d;
}
