#pragma once
// Simulated KT50 consoles on one port (console mode): each console is the master of its
// own line of simulated devices, collects their events, runs the console commands and the
// device commands carried through it, and speaks the console link (docs/console-link.md)
// with the program, faults included. Thread-safe like TSimLine.

#include "SimDeviceState.h"
#include "SimScenario.h"
#include "line/ConsoleLink.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <vector>

struct TSimConsoleCounters {
    std::uint64_t FPolls = 0;
    std::uint64_t FCommands = 0;
    std::uint64_t FAcks = 0;
    std::uint64_t FDataSent = 0;
    std::uint64_t FRepeats = 0;   // data packets sent again with the same counter
    std::uint64_t FBadFrames = 0; // packets from the program that failed the checks
    std::uint64_t FTranslated = 0;
    std::uint64_t FClockSets = 0; // console command 4 carried out
    std::uint64_t FKeySets = 0;   // console command 1 carried out
};

class TSimConsoleLine {
public:
    explicit TSimConsoleLine(const TSimScenario& scenario);

    // Takes bytes from the program; returns the bytes to send back.
    std::vector<std::uint8_t> HandleBytes(std::span<const std::uint8_t> bytes);
    // How much later than usual the bytes HandleBytes returned last go out (a console busy
    // on its own line confirms a command late); zero afterwards.
    std::chrono::milliseconds TakeReplyDelay();

    // ---- run-time changes (tests) ----
    // Queues an event as the console would send it (data type 2, 4 or 6).
    bool InjectEvent(int console, std::uint8_t dataType, std::uint8_t device, std::uint8_t code,
                     std::vector<std::uint8_t> data,
                     std::optional<std::vector<std::uint8_t>> stamp = std::nullopt);
    // A device event in the journal of a hooked device (collected by the console).
    bool InjectDeviceEvent(int console, int device, const TSimEvent& event);
    void SilenceFor(int console, double seconds);
    void SetFaults(int console, const TSimConsoleFaults& faults);
    // The next data packet's acknowledgement is ignored, so the packet comes again.
    void MissNextAck(int console);
    // The console confirms the next command it takes `delay` late; the packets that come
    // meanwhile wait in its receive buffer and are answered after it, one after the other.
    void ConfirmNextCommandLate(int console, std::chrono::milliseconds delay);

    TSimConsoleCounters Counters() const;
    std::optional<std::uint8_t> Key(int console) const;
    // The last translated command as it arrived (address and command bytes, padding kept).
    std::vector<std::uint8_t> LastTranslated(int console) const;
    std::size_t PendingPackets(int console) const;

private:
    struct TOut {
        std::vector<std::uint8_t> Body;
        bool KeyAnswer = false;
        bool IsEvent() const;
    };
    struct TConsoleState {
        TSimConsole Config;
        std::map<int, std::unique_ptr<TSimDeviceState>> Devices;
        std::unique_ptr<TSimDeviceState> Own; // answers at OwnDeviceAddress
        std::deque<TOut> Out;
        std::optional<TOut> Current; // sent, not yet acknowledged
        std::uint8_t CurrentCounter = 0;
        std::uint8_t Counter = 0;
        std::uint8_t Key = 0;
        std::uint8_t LastNums = 0;
        bool Contacted = false;
        bool MissAck = false;
        std::chrono::milliseconds LateConfirmation{0};
        double SilentUntil = -1;
        std::chrono::system_clock::duration ClockOffset{};
        std::vector<std::uint8_t> LastTranslated;
    };

    TSimNow Now() const;
    TConsoleState* Find(int addr);
    const TConsoleState* Find(int addr) const;
    void Collect(TConsoleState& c, const TSimNow& now);
    void TakeNextPacket(TConsoleState& c);
    std::vector<std::uint8_t> Stamp(const TConsoleState& c, const TSimNow& now) const;
    void Packet(const ConsoleLink::TPacket& packet, bool scrambled, std::vector<std::uint8_t>& out);
    void Command(TConsoleState& c, const ConsoleLink::TPacket& packet, const TSimNow& now);
    void Send(TConsoleState& c, const ConsoleLink::TPacket& packet, std::vector<std::uint8_t>& out);
    bool Roll(double share);

    mutable std::mutex FLock;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::system_clock::time_point FWallStart;
    std::map<int, TConsoleState> FConsoles;
    ConsoleLink::TKeys FKeys{};
    ConsoleLink::TReceiver FReceiver;
    std::mt19937 FRandom;
    TSimConsoleCounters FCounters;
    std::chrono::milliseconds FReplyDelay{0};
};
