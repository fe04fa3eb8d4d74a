#pragma once
// One simulated device at run time: its configuration from the scenario plus what it
// learns on the line (session key, clock) and its event journal. Works on the clear
// payload of a request (command code and data) and returns the clear payload of its
// answer (answer code and data); framing and scrambling are the line's business.

#include "SimScenario.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Both clocks the device needs: seconds since the line started (schedules, windows) and
// the wall clock its own time of day is kept against.
struct TSimNow {
    double FSinceStart = 0;
    std::chrono::system_clock::time_point FWall;
};

struct TSimJournalEntry {
    TSimEvent FEvent;
    std::vector<std::uint8_t> FStampBytes; // filled when the event is stamped
    bool FOffered = false;                 // sent in a poll answer, awaiting the receipt
};

class TSimDeviceState {
public:
    static constexpr std::size_t MaxJournal = 512; // oldest events fall out beyond this

    TSimDeviceState(TSimDevice config, const TSimNow& now);

    const TSimDevice& Config() const { return FConfig; }
    TSimDevice& Config() { return FConfig; }
    int Address() const { return FConfig.FAddress; }

    // Moves scheduled events that are due into the journal and applies the absence
    // windows (coming back resets the device).
    void Advance(const TSimNow& now);
    bool IsPresent(const TSimNow& now) const;
    // Run-time switch on top of the scenario's windows; switching on resets the device.
    void SetForcedAbsent(bool absent, const TSimNow& now);

    // Answer payload, or nothing when the device stays quiet (receipts, broadcasts).
    std::optional<std::vector<std::uint8_t>>
    Handle(std::uint8_t command, const std::vector<std::uint8_t>& data, const TSimNow& now);

    void AddEvent(const TSimEvent& event, const TSimNow& now);
    // Takes the oldest journal event out (a console collecting its devices' events).
    bool TakeEvent(TSimJournalEntry& entry);
    std::size_t PendingEvents() const { return FJournal.size(); }
    std::uint64_t EventsOffered() const { return FEventsOffered; }
    std::uint64_t EventsConfirmed() const { return FEventsConfirmed; }
    std::uint64_t RelaysReceived() const { return FRelaysReceived; }

    std::uint8_t SessionKey() const { return FKey; }
    void SetSessionKey(std::uint8_t key) { FKey = key; }
    bool ClockSet() const { return !FNeedsTime; }
    // The device's time of day as it would stamp an event now.
    std::chrono::system_clock::time_point DeviceTime(const TSimNow& now) const {
        return now.FWall + FClockOffset;
    }

private:
    struct TSchedule {
        double FNextSec = 0;
        int FLeft = 0; // -1 = without end
    };

    void PowerOn(const TSimNow& now);
    std::vector<std::uint8_t> StampBytes(std::chrono::system_clock::time_point t) const;
    const TSimElement* Element(int id) const;

    std::vector<std::uint8_t> TypeAnswer() const;
    std::vector<std::uint8_t> PollAnswer();
    std::vector<std::uint8_t> SetTimeAnswer(const std::vector<std::uint8_t>& data,
                                            const TSimNow& now);
    std::vector<std::uint8_t> Answer25(const TSimElement& e) const;
    std::vector<std::uint8_t> Answer57(const TSimElement& e, std::uint8_t type) const;
    std::vector<std::uint8_t> Answer87(const TSimElement& e, std::uint8_t type) const;
    std::optional<std::vector<std::uint8_t>> ElementCommand(std::uint8_t command,
                                                            const std::vector<std::uint8_t>& data);

    TSimDevice FConfig;
    std::vector<TSchedule> FSchedules;
    std::deque<TSimJournalEntry> FJournal;
    std::uint8_t FKey = 0;
    bool FNeedsTime = false;
    double FNextTimeAskSec = 0;
    std::chrono::system_clock::duration FClockOffset{};
    bool FWasPresent = true;
    bool FForcedAbsent = false;
    std::uint64_t FEventsOffered = 0;
    std::uint64_t FEventsConfirmed = 0;
    std::uint64_t FRelaysReceived = 0;
};

// Error answer payload: code 10 with an error code (1 = no contact, 2 = not supported).
std::vector<std::uint8_t> SimErrorAnswer(std::uint8_t errorCode);
