#pragma once
// One frame seen on a line by the line monitor, and its reading: address, command or
// answer code with its name, data bytes, checksum verdict, and whether the body stayed
// scrambled because the session holds no key for it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

enum EFrameDir : std::uint8_t {
    FD_TX, // written by the program (request or receipt)
    FD_RX, // read from the line (answer)
};

// The scrambling mask of a frame whose key the session does not hold.
constexpr int UnknownMask = -1;

struct TMonitorFrame {
    std::int64_t MonoUs = 0; // monotonic clock, microseconds
    std::int64_t WallUs = 0; // wall clock, microseconds since 1970-01-01 UTC
    EFrameDir Dir = FD_TX;
    int Mask = 0;                // scrambling mask of the body; UnknownMask: not ours
    std::int64_t LatencyUs = -1; // answers: from the end of the request to the end of the answer
    std::uint16_t Size = 0;
    std::array<std::uint8_t, 256> Bytes{};

    std::span<const std::uint8_t> View() const { return {Bytes.data(), Size}; }
};

struct TDecodedFrame {
    std::uint8_t Address = 0; // without the scrambling bit
    bool Complete = false;    // as long as its length byte says (and long enough for a code)
    int Code = -1;            // command (tx) or answer (rx) code; -1: short or scrambled
    std::string_view Name;    // from the command table's names; empty when unnamed
    bool KnownCode = false;   // tx: the command table has rows for it; rx: it has a name
    std::vector<std::uint8_t>
        Data; // after the code, before the checksum (as on the wire when scrambled)
    bool CrcOk = false;
    bool Scrambled = false;
};

// Reads a frame as it went on the wire. `mask` is the scrambling mask of its exchange
// (0 in clear; UnknownMask when the body is scrambled with a key the session lacks).
TDecodedFrame DecodeFrame(std::span<const std::uint8_t> wire, EFrameDir dir, int mask);

// The mask the monitor records for an answer: its request's mask (a request carries the
// mask it was sealed with), unless the answer arrives with the scrambling bit after a
// request without it: then the device holds a key we do not.
int AnswerFrameMask(std::uint8_t answerAddressByte, std::uint8_t requestAddressByte,
                    std::uint8_t requestMask);

// The session key a request was scrambled with, worked back from its mask and key byte
// (the mask is the key XOR the key byte); -1 for an answer, a request in clear and a mask
// the session does not know.
int RequestSessionKey(const TMonitorFrame& frame);
