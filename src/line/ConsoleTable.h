#pragma once
// The console table of a line in console mode: one entry per KT50 console address with
// its identity, link state and the devices hooked to it, plus the pure rules that fill it
// from the consoles' answers and that read their events.

#include "common/DateTime.h"
#include "common/StringBytes.h"
#include "line/ConsoleLink.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

// One device hooked to a console, by its address under the console.
struct THookEntry {
    enum : std::uint8_t { HF_FIRST = 0x01, HF_SECOND = 0x02, HF_IDENTIFIED = 0x10 };
    std::uint8_t Flags = 0;
    std::uint8_t Addr = 0;
    std::uint8_t Type = 0;
    std::uint32_t Version = 0;
    std::uint8_t Present = 0; // named by the last answer to command 6

    bool Hooked() const { return (Flags & (HF_FIRST | HF_SECOND)) != 0; }
    bool Identified() const { return (Flags & HF_IDENTIFIED) != 0; }
};

// One console.
struct TTpPKU {
    std::uint8_t Addr = 0; // 0 = entry free
    std::uint16_t Version = 0;
    std::uint8_t PKUtype = 0;
    std::uint8_t State = 0;  // 0 not contacted, 1 answering in clear, 2 answering scrambled
    std::uint8_t Status = 0; // 1 = in the poll cycle
    std::uint8_t CommCounter = 0;
    std::uint8_t PacksCounter = 1;         // counter of packets sent to it, 1..255
    std::uint8_t LastReceivePack = 0;      // counter of the last data packet received from it
    std::uint8_t BeforeShifr = 0;          // key offered with command 1, not yet confirmed
    std::uint8_t Shifr = 0;                // scrambling key; 0 = none
    std::array<THookEntry, 128> hooking{}; // index = address under the console, 1..127
    std::uint8_t LastAddrQrType = 0;
    bool fSendedTranslateCmd = false;
    bool IsQueryTypeAndVersion = false;
    bool NoFirst = false;
    bool IsUnknown = true;
    bool IsQueryConnDevice = false;
    std::uint8_t AccessConnected = 0; // 0 means 3
    std::uint8_t LastKey = 0;
};

// Link statistics and contact bookkeeping of one console.
struct TAdvPKUData {
    enum : std::uint8_t { CF_CONTACT = 0x01 };
    std::uint8_t fConfig = 0;
    std::uint32_t CountNoAnswered = 0;
    std::uint32_t inqLpCount = 0, InqLpBad = 0; // polls
    std::uint32_t inqCmCount = 0, InqCmBad = 0; // commands
    std::uint32_t derrPKUCRC = 0, derrPKULength = 0, derrPKUAddr = 0, derrFraming = 0;
    std::chrono::steady_clock::time_point tmLastAnswer{};
};

// An event from a console.
struct TPKUEVENTANSWER {
    std::uint8_t Addr = 0; // device address under the console
    std::uint8_t Ev = 0;
    TStringBytes Data;
    TDateTime DateTime = 0;
};
struct TPackMarker {
    std::uint8_t Addr = 0, Data = 0, mType = 0, CRC = 0;
};
struct TStructEventFromPKU {
    std::uint8_t AdrPku = 0;
    std::uint8_t tpData = 0;
    TPKUEVENTANSWER DataBody;
    TPackMarker Marker;
};

// What message 1035/26, /27 and /40 carry: a copy of the console's entry, the address of
// a hooked device (-1 = the console itself), its type and version.
struct TPKUNotice {
    TTpPKU PKU;
    std::int32_t AddrHook = -1;
    std::uint8_t DevType = 0;
    std::uint32_t DevVersion = 0;
};

namespace ConsoleTable {

// Console commands built by the engine.
enum EConsoleCommand : std::uint8_t {
    CC_KEY = 1,
    CC_TYPE_VERSION = 3,
    CC_TIME = 4,
    CC_CONNECTED = 6,
    CC_DEVICE = 7,
    CC_ACCESS = 11,
};
// Pseudo event delivered for each device of a lost console.
constexpr std::uint8_t LostDeviceEvent = 250;

// 1..255, 255 wraps to 1.
std::uint8_t NextCounter(std::uint8_t counter);

// Answer to command 3: `after` = the bytes after the command byte, lData = the packet's
// length byte. False when too short. Fills type and version.
bool ApplyTypeAnswer(TTpPKU& pku, std::span<const std::uint8_t> after, std::uint8_t lData);

// Answer to command 6: the two bitmaps (32 bytes). Returns the hooked addresses that are
// not identified yet (command 7 goes to each). False in `ok` when too short.
std::vector<std::uint8_t> ApplyConnected(TTpPKU& pku, std::span<const std::uint8_t> after,
                                         bool& ok);

// Answer to command 7: device address, type, version. Returns the address filled (0 when
// the answer is too short or the address is out of range).
std::uint8_t ApplyDeviceAnswer(TTpPKU& pku, std::span<const std::uint8_t> after,
                               std::uint8_t lData);

// Body of command 4 for the given local time (the caller adds the second ahead).
std::vector<std::uint8_t> TimeCommand(const TDateTimeParts& t);

// Whether translated commands to a console of this version get their length enlarged.
bool NeedsEnlargement(std::uint16_t version);
// Bytes added to a translated device command (command code = byte 2 of addr + command),
// 0 when none. `command` is the device's address followed by the command bytes.
std::size_t Enlargement(std::span<const std::uint8_t> command);

// Reads an event packet (data types 2, 4, 6). `reception` is the local time it arrived.
TStructEventFromPKU ParseEvent(const ConsoleLink::TPacket& packet, TDateTime reception);

// Time of a stamped console event: the six bytes hour, minute, second, day, month,
// year - 2000; the reception time when they are not a valid time, when year and month are
// both 0, when the hour byte is above 63, or when they are more than 10 minutes ahead.
TDateTime EventTime(std::span<const std::uint8_t> stamp, TDateTime reception);

// The record handed back for a command answered through a console: marker, lData,
// data type, nums, body.
TStringBytes AnswerRecord(const ConsoleLink::TPacket& packet);

} // namespace ConsoleTable
