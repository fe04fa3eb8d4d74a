#pragma once
// The command table of the line protocol: which answer codes a device may return to a
// request command. Answer code 10 (error reply) is always accepted; a command without
// rows accepts any answer code.

#include <cstdint>
#include <span>

// Command and answer codes the engine itself relies on.
enum ELineCode : std::uint8_t {
    LC_TYPE_ANSWER = 0,  // answer to the type query
    LC_POLL = 1,         // poll for a new event
    LC_NO_EVENT = 2,     // poll answer without an event
    LC_RECEIPT = 3,      // event receipt
    LC_EVENT = 4,        // event answer
    LC_ERROR_REPLY = 10, // error reply, accepted for any command
    LC_EVENT_12 = 12,    // event answer
    LC_TYPE_QUERY = 13,  // device type and version
    LC_EVENT_INITIATIVE = 14,
    LC_ANY_SENDER = 15, // its answer may come from another address
    LC_SET_KEY = 17,    // session key negotiation
    LC_KEY_CONFIRM = 18,
    LC_READ_LOOP = 27, // value of one loop
    LC_LOOP_VALUE = 28,
    LC_SET_TIME = 41,
    LC_TIME_SET = 42,
    LC_EVENT_RELAY = 49, // event relay to devices of type 14
    LC_EVENT_RELAYED = 50,
    LC_LOADER_QUERY = 83, // type and version of a device in its firmware loader
    LC_LOADER_ANSWER = 84,
};

// Event data byte 4 value by which a device asks for the time.
constexpr std::uint8_t LineTimeRequestCode = 203;

struct TCommandRow {
    std::uint8_t Command;
    std::int16_t Answer; // AnyAnswerCode = no check
};

constexpr std::int16_t AnyAnswerCode = -1;

namespace CommandTable {

std::span<const TCommandRow> Rows();
// True when the answer code is acceptable for the command (rule above).
bool IsAnswerAllowed(std::uint8_t command, std::uint8_t answerCode);
// True for answer codes 4, 12 and 14, which carry an event and are followed by a receipt.
bool IsEventAnswer(std::uint8_t answerCode);

} // namespace CommandTable
