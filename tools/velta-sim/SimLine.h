#pragma once
// The simulated line in direct mode: takes one request frame as it came over the wire,
// hands it to the addressed device in clear and returns the answer frame as it goes back
// (scrambled with the request's mask, possibly spoiled by a fault). Thread-safe: the
// serving thread calls HandleFrame while tests change the devices through the other calls.

#include "SimCounters.h"
#include "SimDeviceState.h"
#include "SimFaults.h"
#include "SimScenario.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class TSimLine {
public:
    explicit TSimLine(const TSimScenario& scenario);

    // Seconds since the line was created (or since its first frame, see
    // FClockAtFirstFrame), and the wall clock now.
    TSimNow Now() const;

    // The answer frame to write, or nothing (no device, broadcast, receipt, fault).
    std::optional<std::vector<std::uint8_t>> HandleFrame(std::span<const std::uint8_t> frame);
    std::optional<std::vector<std::uint8_t>> HandleFrame(std::span<const std::uint8_t> frame,
                                                         const TSimNow& now);
    // How much later than the line's turnaround the answer HandleFrame returned last goes
    // out (a device slow to come up); zero afterwards.
    std::chrono::steady_clock::duration TakeAnswerDelay();

    // Serving ends report what they saw below the frame level.
    void CountBadFrame();
    void CountBytesIn(std::size_t n);
    void CountBytesOut(std::size_t n);
    void CountDatagram(bool ignored);

    TSimCounters Counters() const;
    void ResetCounters();

    // ---- run-time changes (tests, benchmarks, the demo) ----
    std::vector<int> Addresses() const;
    // Runs `change` on the device's configuration under the line's lock; false when there
    // is no device at the address. Elements, versions, loader mode and faults may change.
    bool ModifyDevice(int address, const std::function<void(TSimDevice&)>& change);
    // Adds a device (a new one appearing on the line); false when the address is taken.
    bool AddDevice(const TSimDevice& device);
    bool RemoveDevice(int address);
    bool InjectEvent(int address, const TSimEvent& event);
    // Makes a device disappear (false) or come back reset (true).
    bool SetDevicePresent(int address, bool present);
    void SetFaults(const TSimFaultShares& shares);
    // The whole line answers nothing for the given time from now.
    void SilenceFor(double seconds);

    std::size_t PendingEvents(int address) const;
    std::optional<std::uint8_t> SessionKey(int address) const;
    bool ClockSet(int address) const;
    // Device time of day as it stands now (seconds since the epoch, local offset applied
    // the way the device keeps it).
    std::optional<std::chrono::system_clock::time_point> DeviceTime(int address) const;
    std::uint64_t RelaysReceived(int address) const;

private:
    TSimDeviceState* Find(int address);
    const TSimDeviceState* Find(int address) const;

    mutable std::mutex FLock;
    // The steady clock's ticks at the line's start; none counted while FClockWaits.
    std::atomic<std::chrono::steady_clock::rep> FStartTicks;
    std::atomic<bool> FClockWaits = false;
    std::once_flag FClockStarted;
    std::chrono::system_clock::time_point FWallStart;
    std::map<int, std::unique_ptr<TSimDeviceState>> FDevices;
    TSimFaultPlan FFaults;
    TSimCounters FCounters;
    TSimPollRate FPollRate;
    std::map<int, int> FAnswersGiven; // by address: those that count for late answers
    std::chrono::steady_clock::duration FAnswerDelay{};
};
