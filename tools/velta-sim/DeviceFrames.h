#pragma once
// The device side of the line frames: checking a request as a device receives it and
// building the device's answer. Used by the simulator and by tests that play a device.

#include "common/StringBytes.h"
#include "line/SessionKeys.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace DeviceFrames {

constexpr std::size_t MinRequestSize = 5; // address, L, key byte, command, CRC

// How many bytes the frame that starts with `prefix` has in all (L + 1), or 0 while fewer
// than two bytes are known. Lets a reader of a byte stream cut it into frames.
std::size_t ExpectedFrameSize(std::span<const std::uint8_t> prefix);

enum ERequestCheck {
    RC_OK,
    RC_LENGTH, // fewer than 5 bytes, more than 255, or not L + 1 bytes
    RC_CRC,
};

struct TReceivedRequest {
    ERequestCheck Result = RC_LENGTH;
    std::uint8_t Address = 0; // without bit 7; 0 = broadcast
    bool Scrambled = false;   // bit 7 of the address was set
    std::uint8_t KeyByte = 0; // byte 3
    std::uint8_t Mask = 0;    // mask the body was scrambled with; the answer uses it too
    std::uint8_t Command = 0; // in clear
    TStringBytes Frame;       // address (bit 7 cleared), L, key byte, command, data; no CRC
    TStringBytes Data;        // command data in clear (bytes 5..L)
};

// Checks length and CRC and unscrambles the body with the key the device holds for the
// address (keys.KeyByte(address) XOR key byte, when bit 7 is set and the key byte is not 0).
// Reads only received[0 .. size-1].
TReceivedRequest CheckRequest(std::span<const std::uint8_t> received, const TSessionKeys& keys);

// Answer frame: address (with bit 7 when `scrambled`), L, answer code and data XORed with
// `mask`, CRC over the bytes as sent. codeAndData holds at most 253 bytes; longer input is
// cut so that the checksum still fits.
TStringBytes BuildAnswer(std::uint8_t address, const TStringBytes& codeAndData,
                         std::uint8_t mask = 0, bool scrambled = false);

} // namespace DeviceFrames
