#pragma once
// Request and answer frames of the Velta line, master side.
//
// Request: address (bit 7 = body scrambled), L, key byte, command, data..., CRC.
// Answer:  address, L, answer code, data..., CRC.
// L counts every byte after the address; a frame is L + 1 bytes long. Frames travel in
// TStringBytes values, byte 1 first on the wire. Building a request leaves the checksum
// off; SealRequest applies the key rules and appends it just before the frame is written.

#include "common/StringBytes.h"
#include "line/CommandTable.h"
#include "line/SessionKeys.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace LineFrames {

constexpr std::size_t MinAnswerSize = 6;
constexpr std::size_t MaxAnswerSize = 256; // the protocol limit; see CheckAnswer
constexpr std::uint8_t ScrambledBit = 0x80;

// Local time as the set-time request carries it.
struct TLineTime {
    std::uint8_t Hour = 0, Minute = 0, Second = 0, Day = 1, Month = 1;
    int Year = 2000;
    static TLineTime Now();
};

// ---- building requests (no checksum yet) ----

// address, n + 3, 0, command part (n bytes: command code and data).
TStringBytes BuildRequest(std::uint8_t address, const TStringBytes& commandPart);
TStringBytes PollRequest(std::uint8_t address);                        // a, 6, 0, 1, 0, 1
TStringBytes ReceiptRequest(std::uint8_t address);                     // a, 6, 0, 3, 0, 1
TStringBytes TypeQueryRequest(std::uint8_t address);                   // a, 6, 0, 13, 0, 0
TStringBytes LoaderQueryRequest(std::uint8_t address);                 // a, 6, 0, 83, 0, 0
TStringBytes SetKeyRequest(std::uint8_t address, std::uint8_t key);    // a, 6, 0, 17, k, k
TStringBytes ReadLoopRequest(std::uint8_t address, std::uint8_t loop); // a, 6, 0, 27, z, 0
TStringBytes SetTimeRequest(std::uint8_t address, const TLineTime& t); // a, 10, 0, 41, ...

// Command code of a request in clear (byte 4), 0 when the frame is shorter.
std::uint8_t RequestCommand(const TStringBytes& request);
// Address without the scrambling bit.
inline std::uint8_t PlainAddress(std::uint8_t addressByte) {
    return addressByte & 0x7F;
}

// Set-time rebuild done right before writing: address, own length byte, 10, 41 and the
// six time bytes. Does nothing to other commands.
void RebuildSetTime(TStringBytes& request, const TLineTime& time);

// Scrambling decision (before every queued or polled request): with the session's code
// switch on, a frame longer than 4 bytes to an address with a key gets bit 7 set, and a
// zero key byte is replaced by keyByte (a random value 1..254).
void CryptString(TStringBytes& request, const TSessionKeys& keys, bool codeSession,
                 std::uint8_t keyByte);

// What the answer check needs to know about the request that was written.
struct TRequestInfo {
    std::uint8_t Address = 0; // without bit 7
    std::uint8_t Command = 0; // in clear
    std::uint8_t Mask = 0;    // scrambling mask, 0 = in clear
    std::uint8_t Length = 0;  // byte 2 of the request
};

struct TSealedRequest {
    TStringBytes Wire; // the bytes to write, checksum included; empty when refused
    TRequestInfo Info;
};

// Scrambling mask of a request as it stands: key of its address XOR key byte, when
// bit 7 is set and the key byte is not 0.
std::uint8_t ScrambleMask(const TStringBytes& request, const TSessionKeys& keys);

// Write-time rules: bit 7 dropped when the address has no key (except for command 17),
// bytes 4..L XORed with the mask, CRC appended. A frame shorter than 4 bytes or longer
// than 254 (no room for the checksum) is refused with an empty Wire.
TSealedRequest SealRequest(const TStringBytes& request, const TSessionKeys& keys);

// ---- checking answers ----

enum EAnswerCheck {
    AC_OK,
    AC_LENGTH,  // fewer than 6 or more than 255 bytes, or not L + 1 bytes
    AC_CRC,     // checksum mismatch
    AC_SHORT,   // shorter than 6 bytes after unscrambling
    AC_ADDRESS, // from another address
    AC_CODE,    // answer code not allowed for the command
};

struct TAnswerCheck {
    EAnswerCheck Result = AC_LENGTH;
    std::uint8_t ComputedCrc = 0; // for AC_CRC and later
    std::uint8_t Address = 0;     // answer address without bit 7 (AC_ADDRESS and later)
    // The accepted answer, whole: address (bit 7 cleared), L, code, data, last byte.
    // Bytes 3..L+1 are unscrambled. Filled from the address check on.
    TStringBytes Answer;
};

// Checks the bytes read for a request, in order: length, CRC, unscrambling, address,
// answer code. Reads only received[0 .. size-1]. Answers of 256 bytes (L = 255) are
// refused as AC_LENGTH: they cannot be carried whole in a TStringBytes.
TAnswerCheck CheckAnswer(std::span<const std::uint8_t> received, const TRequestInfo& request);

// Session log text for a refused answer ("%s:error crc:%d", "%s:error answ address:%d",
// "%s:error to"); empty for the reasons the log does not name.
std::string RejectionText(const TAnswerCheck& check, std::string_view stamp);

// Answer code (byte 3) of a whole answer; -1 when it has fewer than 3 bytes.
int AnswerCode(const TStringBytes& answer);
// Answer code and data without address, length and last byte (what callers hand on).
TStringBytes AnswerPayload(const TStringBytes& answer);

// ---- what follows an accepted answer ----

struct TAfterAnswer {
    bool IsEvent = false;      // answer code 4, 12 or 14
    bool SendReceipt = false;  // write ReceiptRequest (no answer awaited) after PauseMs
    int PauseMs = 0;           // tmCONFIRMATION before a receipt, else StartTimeOut
    bool QueueSetTime = false; // code 4 or 12 with byte 4 = 203: the device asks for the time
};

TAfterAnswer AfterAnswer(const TStringBytes& answer, bool noConfirmation, bool noAcknowledge,
                         int confirmationMs, int startTimeOutMs);

// Pause after a request to address 0, which reads no answer: L + StartTimeOut, plus
// PauseTotalCommand when positive.
int BroadcastPauseMs(const TStringBytes& request, int startTimeOutMs, int pauseTotalCommandMs);

// ---- answers to the engine's own requests ----

struct TDeviceIdent {
    bool Valid = false;
    std::uint16_t Type = 0;
    std::uint16_t Version = 0; // hundredths
    bool InLoader = false;
};

// Type query (code 0): type = byte 4; version = byte 5 for answers shorter than 7 bytes,
// else byte 6 * 256 + byte 5.
TDeviceIdent ParseTypeAnswer(const TStringBytes& answer);
// Loader query (code 84): type = byte 4, version = byte 5.
TDeviceIdent ParseLoaderAnswer(const TStringBytes& answer);
// Key confirmation: code 18 with byte 4 = the key that was offered.
bool IsKeyConfirmed(const TStringBytes& answer, std::uint8_t key);

// Random key byte 1..254 for a scrambled request; random session key 1..250.
std::uint8_t RandomKeyByte();
std::uint8_t RandomSessionKey();

} // namespace LineFrames
