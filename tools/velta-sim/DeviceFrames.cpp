/*
 * Checks device-side request frames and builds answer frames. CheckRequest verifies the size and
 * the CRC, then takes the scramble mask off the command and data. BuildAnswer XORs an answer with
 * the mask the request reported and appends a CRC over the bytes as sent.
 */
#include "DeviceFrames.h"

#include "line/Crc8.h"

#include <algorithm>

namespace DeviceFrames {

// Byte 1 is L and a frame is L + 1 bytes long, so a prefix of {address, 7} means an 8-byte frame.
std::size_t ExpectedFrameSize(std::span<const std::uint8_t> prefix) {
    return prefix.size() < 2 ? 0 : static_cast<std::size_t>(prefix[1]) + 1;
}

TReceivedRequest CheckRequest(std::span<const std::uint8_t> received, const TSessionKeys& keys) {
    TReceivedRequest request;
    const std::size_t count = received.size();
    if (count < MinRequestSize || count > TStringBytes::MaxSize ||
        count != static_cast<std::size_t>(received[1]) + 1) {
        request.Result = RC_LENGTH;
        return request;
    }
    const std::size_t length = received[1];
    // With L = 4, a minimal five-byte request has its CRC over received[0..3], compared with
    // received[4].
    if (Crc8::Compute(received.first(length)) != received[length]) {
        request.Result = RC_CRC;
        return request;
    }
    request.Address = received[0] & 0x7F;
    request.Scrambled = (received[0] & 0x80) != 0;
    request.KeyByte = received[2];
    request.Mask = (request.Scrambled && request.KeyByte != 0)
                       ? keys.KeyByte(request.Address) ^ request.KeyByte
                       : 0;
    // TStringBytes positions count from 1 here: set(1) rewrites the address byte, and positions
    // 4..L are the command and data, so the key byte at position 3 stays as received.
    TStringBytes frame(received.first(length));
    frame.set(1, request.Address);
    for (std::size_t i = 4; i <= length; ++i) {
        frame.set(i, frame[i] ^ request.Mask);
    }
    request.Command = frame[4];
    request.Data = TStringBytes(std::span<const std::uint8_t>(frame.data() + 4, length - 4));
    request.Frame = frame;
    request.Result = RC_OK;
    return request;
}

TStringBytes BuildAnswer(std::uint8_t address, const TStringBytes& codeAndData, std::uint8_t mask,
                         bool scrambled) {
    // The frame is n + 3 bytes (address, L, n bytes, CRC), hence the cap of MaxSize - 3.
    const std::size_t n = std::min<std::size_t>(codeAndData.Size(), TStringBytes::MaxSize - 3);
    const std::uint8_t addressByte =
        static_cast<std::uint8_t>((address & 0x7F) | (scrambled ? 0x80 : 0));
    TStringBytes frame{addressByte, static_cast<std::uint8_t>(n + 2)};
    for (std::size_t i = 1; i <= n; ++i) {
        frame += static_cast<std::uint8_t>(codeAndData[i] ^ mask);
    }
    frame += Crc8::Compute(frame, frame.Size());
    return frame;
}

} // namespace DeviceFrames
