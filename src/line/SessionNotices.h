#pragma once
// What a line session's worker tells the main thread: one value per kind of news, built on
// the worker and handed over whole, so the main thread reads typed fields instead of
// decoding a message number and a pointer. MessageNumber and MessageCode give the window
// message and its code each kind of news was known by.

#include "common/StringBytes.h"
#include "line/ConsoleTable.h"
#include "line/LoopMessage.h"

#include <cstdint>
#include <variant>

// A device answered again, or a searched address was identified (1035/11).
struct TDeviceFoundNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 11;
    std::uint8_t Address = 0;
};

// A device stopped answering (1035/10).
struct TDeviceLostNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 10;
    std::uint8_t Address = 0;
};

// A device answered with a code the poll does not allow (1035/12).
struct TFalseDeviceNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 12;
    std::uint8_t Address = 0;
};

// A new event: the device's answer frame as received (1035/14).
struct TEventNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 14;
    TStringBytes Frame;
};

// The device's unanswered ratio rose above the allowed share (1035/20).
struct TBadLoopNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 20;
    std::uint8_t Address = 0;
    int LoopInterface = 1;
};

// The line moved between its main and reserve channel (1035/29).
struct TChannelNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 29;
    int Port = 0;
    int Code = 0;
};

// An event from a device on the reading list, with its index there (1035/50).
struct TReaderEventNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 50;
    TStringBytes Frame;
    int Index = -1;
};

// Fast search: the address about to be probed (1035/2048).
struct TFastSearchNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 2048;
    std::uint8_t Address = 0;
};

// A queued command finished: the entry as queued and the answer (empty when none came)
// (1037).
struct TCommandAnswerNotice {
    static constexpr std::uint32_t MessageNumber = 1037;
    TLoopMessage Entry;
    TStringBytes Answer;
};

// Progress of a search (1064).
struct TSearchProgress {
    static constexpr std::uint32_t MessageNumber = 1064;
    std::int64_t AddressDev = 0;
    int DevType = 0;
    int Version = 0;
    int State = 0;
    int Position = 0;
};

// Console mode: an event a console delivered (1035/25).
struct TConsoleEventNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 25;
    TStructEventFromPKU Event;
};

// Console mode: a console was found (1035/26).
struct TConsoleFoundNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 26;
    TPKUNotice Console;
};

// Console mode: a console, or a device under it, was lost (1035/27).
struct TConsoleLostNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 27;
    TPKUNotice Console;
};

// Console mode: a device hooked to a console was identified, or the console itself
// answered (1035/40).
struct TDeviceHookedNotice {
    static constexpr std::uint32_t MessageNumber = 1035;
    static constexpr std::int64_t MessageCode = 40;
    TPKUNotice Console;
};

using TRSNotice =
    std::variant<TDeviceFoundNotice, TDeviceLostNotice, TFalseDeviceNotice, TEventNotice,
                 TBadLoopNotice, TChannelNotice, TReaderEventNotice, TFastSearchNotice,
                 TCommandAnswerNotice, TSearchProgress, TConsoleEventNotice, TConsoleFoundNotice,
                 TConsoleLostNotice, TDeviceHookedNotice>;
