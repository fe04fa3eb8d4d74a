#pragma once
// One command queued on a line session, and the callers' queue that holds them until the
// worker takes them over.

#include "common/StringBytes.h"
#include "line/DeviceTable.h"

#include <cstdint>
#include <mutex>
#include <vector>

enum TLoopRecAction { aDelete, aRepeat, aWait, aAdded };

// Addressing record of a command sent through a KT50 console.
struct TCommPackSender {
    std::uint8_t AddrPKU = 0;
    std::uint8_t cType = 0;
};

// The record a command's answer is handed back with: Msg as the caller queued it, WParam the
// command number, LParam the answer frame (a TStringBytes), valid only while the answer
// callback runs.
struct TMessage {
    std::uint32_t Msg = 0;
    std::int64_t WParam = 0;
    const void* LParam = nullptr;
    std::int64_t Result = 0;
};

struct TLoopMessage {
    bool isRec = false;
    std::uintptr_t Handle = 0;
    std::int32_t Fast = 0;
    std::int64_t FullAddress = 0;
    std::int32_t GUID = 0;
    std::uint8_t messStatus = 0;
    bool HasPackSender = false;
    TCommPackSender PackSender;
    std::uint32_t lData = 0;
    std::uint8_t lFlag = 0;
    TMessage mMessage;
    std::int32_t WParam = 0;
    std::int32_t QueryLparam = 0;
    std::uint8_t Request = 0;
    void* Data = nullptr;
    bool Power = false;
    std::uint16_t Cmd = 0;
    TSteadyTime tmSended;
    bool IsInfinity = false;
    TLoopRecAction AsAction = aAdded;
    std::uint8_t Address = 0; // line address the command goes to
    TStringBytes Command;     // the command frame as queued, without checksum
};

// Callers (any thread) add entries; the worker takes them all at once. Command numbers
// come from the caller (GenGuid) or from an internal counter 0..20000000.
class TCallerQueue {
public:
    // Returns the command number, or -1 when nothing was queued.
    std::int32_t Add(TLoopMessage entry, std::int32_t genGuid);
    std::vector<TLoopMessage> TakeAll();
    std::size_t Count() const;

private:
    static constexpr std::size_t GrowBy = 350;
    static constexpr std::int32_t CounterLimit = 20000000;

    mutable std::mutex FLock;
    std::vector<TLoopMessage> FEntries;
    std::int32_t FCounter = 0;
};
