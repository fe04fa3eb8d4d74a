#pragma once
// The simulated line as plain data: which devices hang on it, what their elements hold,
// which events they will report, and how badly the line behaves. Loaded from JSON
// (SimScenarioJson.h) or built in code by tests.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One value a device returns in a tagged field (answers to command 87). Tags follow the
// device's encoding: 1/4 unsigned, 2 signed integer, 3/7 unsigned and 6 signed fixed point,
// 5 string (code page 866 bytes), 8 list of fixed point values, 9 raw bytes, 253..255 bare
// markers ("ask again", "not supported", "unknown").
struct TSimTaggedValue {
    std::uint8_t FTag = 254;
    std::int64_t FInt = 0;
    int FLength = 0; // integer width in bytes; 0 = the smallest that holds the value
    double FFixed = 0;
    std::vector<double> FFixedList;
    std::string FText;                // tag 5, bytes as given
    std::vector<std::uint8_t> FBytes; // tag 9, or the whole field when FRaw is set
    bool FRaw = false;                // FBytes are sent as they stand, tag included

    static TSimTaggedValue Integer(std::int64_t value, int length = 0);
    static TSimTaggedValue Fixed(double value);
    static TSimTaggedValue Text(std::string text);
    static TSimTaggedValue Bytes(std::vector<std::uint8_t> bytes);
    static TSimTaggedValue Marker(std::uint8_t tag);
    static TSimTaggedValue Raw(std::vector<std::uint8_t> bytes);

    // The field as it goes into the answer: tag, length, value bytes.
    std::vector<std::uint8_t> Encode() const;
};

// A value answered to command 57 (parameter by type) for one parameter type.
struct TSimParam57 {
    enum EKind { PK_NUMBER, PK_TEXT, PK_CODES, PK_RAW } FKind = PK_NUMBER;
    std::uint64_t FNumber = 0;
    int FLength = 0; // bytes of the little-endian number; 0 = smallest that holds it
    std::string FText;
    std::vector<std::uint8_t> FBytes; // state codes, or the raw answer after the type byte
};

struct TSimElement {
    int FId = 1;                              // element (loop, relay, reader) number
    std::vector<std::uint8_t> FStates{0x10};  // loop state codes (command 25, 57 type 2)
    std::uint8_t FCounter = 0;                // command 27
    std::optional<std::uint32_t> FAdc;        // command 57 type 4
    std::optional<std::uint32_t> FResistance; // command 57 type 6
    std::optional<std::string> FText;         // command 57 type 10
    std::vector<std::uint8_t> FRelayStates;   // command 57 type 7, command 87 type 6
    std::optional<std::uint8_t> FReaderFlags; // command 71
    std::vector<std::uint8_t> FReaderStates;  // command 87 type 17
    std::optional<int> FLoopType;             // dynamic loop type (57 type 1, 87 type 1)
    std::optional<int> FLoopTypeVersion;      // type version (87 type 0x12)
    std::map<int, TSimParam57> F57;           // further or overriding 57 answers by type
    std::map<int, TSimTaggedValue> F87;       // further or overriding 87 answers by type
    bool FNoContact = false;                  // every element command answers "no contact"
};

// One event in a device's journal, or a schedule that produces such events.
struct TSimEvent {
    std::uint8_t FAnswerCode = 4;    // 4 or 12 = event, 14 = event initiative
    std::uint8_t FCode = 0;          // event code; 203 = the device asks for the time
    std::uint8_t FZone = 0;          // zone or reader number (byte 5 of the frame)
    std::vector<std::uint8_t> FData; // further event bytes after the zone
    bool FStamped = false;           // six time bytes in front of the checksum
    std::optional<std::vector<std::uint8_t>> FStamp; // explicit time bytes (may be invalid)
    double FStampOffsetSec = 0; // added to the device clock when the stamp is taken
};

struct TSimScheduledEvent {
    TSimEvent FEvent;
    double FAtSec = 0;    // seconds after the start of the line
    double FEverySec = 0; // repeat period; 0 = once
    int FCount = 0;       // repetitions with a period; 0 = without end
};

struct TSimWindow {
    double FFromSec = 0; // seconds after the start of the line
    double FForSec = 0;
};

// Shares are probabilities 0..1 per answer the device would give.
struct TSimFaultShares {
    double FDrop = 0;
    double FCorruptCrc = 0;
    double FWrongAddress = 0;
    double FUnexpectedCode = 0;
    double FErrorReply = 0; // the device refuses with the error reply (code 10)
};

struct TSimDevice {
    int FAddress = 1;
    int FType = 4;
    int FVersion = 110;
    int FVersionBytes = 2;    // 1 = old devices that send a one-byte version
    int FSubVersion = -1;     // -1 = not reported in the type answer
    int FMonitorVersion = -1; // static information (0x53); -1 = not supported
    int FConfigVersion = -1;  // static information (0x3F 0x29); -1 = not supported
    int FConfigMinVersion = -1;
    bool FInLoader = false; // answers only from its firmware loader
    bool FClockSet = true;  // false: asks for the time (event 203) until it gets it
    std::vector<TSimElement> FElements;
    std::vector<TSimScheduledEvent> FEvents;
    std::vector<TSimWindow> FAbsent;        // disappears for these windows, then comes back reset
    std::optional<TSimFaultShares> FFaults; // overrides the line's shares for this device
    // A device slow to come up: its first FLateAnswers answers go out FLateMs later than
    // the line's turnaround. With FLateCommand set, only its answers to that command count:
    // a device busy once while it answers one kind of request.
    int FLateAnswers = 0;
    double FLateMs = 0;
    int FLateCommand = -1;
};

struct TSimLineSettings {
    int FBaud = 9600;
    double FTurnaroundMs = 2;
    bool FWireTime = true; // pace answers as a real line at 10 bits per byte
    // A pseudo-terminal carries bytes whatever speed its ends set; a real line does not:
    // with this on, bytes from a master whose port runs at another speed are noise.
    bool FStrictBaud = false;
    // The master hears its own frames: a two-wire line whose converter keeps its receiver
    // on while it sends. Each request comes back as its last byte leaves the wire.
    bool FEcho = false;
    // The scenario's times (absences, scheduled events, silences) count from the first
    // frame the line hears instead of from the simulator's start: a device powered up by
    // the first poll, and a scenario that holds however late the master starts.
    bool FClockAtFirstFrame = false;
};

struct TSimUdpSettings {
    std::string FHost = "127.0.0.2";
    int FPort = 4001;
    bool FAck = false; // send the converter's acknowledgement datagram before each answer
};

// Link faults of a console, as probabilities 0..1 per packet it would send or take.
struct TSimConsoleFaults {
    double FDrop = 0;     // no reply to a poll or command
    double FCorrupt = 0;  // a checksum spoiled on the way
    double FFraming = 0;  // a broken escape sequence instead of the reply
    double FRepeat = 0;   // an acknowledgement is missed: the packet comes again
    double FLate = 0;     // a command is confirmed late (the console busy on its own line)
    double FLateMs = 100; // how late
};

// A KT50 console in console mode, with the devices hooked to it (addresses under it).
struct TSimConsole {
    int FAddress = 1;
    int FType = 50;
    int FVersion = 210;
    std::vector<TSimDevice> FDevices;
    // The console's own elements, read by the program as the device at address 128 under
    // the console; it takes the console's type and version.
    std::optional<TSimDevice> FOwn;
    std::vector<TSimWindow> FSilent; // the console answers nothing in these windows
    TSimConsoleFaults FFaults;
};

struct TSimScenario {
    std::string FName;
    TSimLineSettings FLine;
    TSimUdpSettings FUdp;
    TSimFaultShares FFaults;
    std::vector<TSimWindow> FSilent; // the whole line answers nothing in these windows
    std::uint32_t FSeed = 1;         // random source of the fault shares and session data
    std::vector<TSimDevice> FDevices;
    // Console mode: when not empty the port plays these consoles instead of a line.
    std::vector<TSimConsole> FConsoles;

    const TSimDevice* FindDevice(int address) const;
    TSimDevice* FindDevice(int address);
};
