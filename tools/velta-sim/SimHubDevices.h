#pragma once
// What the simulated hub knows of its lines: ports, lines and the simulated devices on
// them (the same device model as on a serial line, so a command reads alike through the
// hub), their lists as the hub answers them, raw commands, presence changes and the events
// the hub collects from its devices. Used on the hub's thread only.

#include "SimDeviceState.h"
#include "SimHubScenario.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

using TSimHubJson = nlohmann::ordered_json;

struct TSimHubRawResult {
    int FError = 0; // the hub's error code; 0 = FAnswer holds the device's answer
    std::vector<std::uint8_t> FAnswer;
};

struct TSimHubEvent {
    std::uint32_t FDeviceId = 0;
    std::vector<std::uint8_t> FRaw; // answer code, event code, zone, data, time stamp
};

struct TSimHubPresence {
    std::uint32_t FDeviceId = 0;
    bool FPresent = false;
};

class TSimHubDevices {
public:
    explicit TSimHubDevices(const TSimHub& hub);

    TSimNow Now() const;

    TSimHubJson PortList() const;
    TSimHubJson LineList() const;
    TSimHubJson DeviceList() const;
    std::optional<TSimHubJson> DeviceObject(std::uint32_t id) const;
    std::optional<TSimHubJson> LineObject(int id) const;

    // Command code and data in, answer code and data out (no address, no checksum).
    TSimHubRawResult Raw(std::uint32_t id, const std::vector<std::uint8_t>& command);

    // Runs the devices' clocks: scheduled events and absence windows. Returns the devices
    // whose presence changed since the last call.
    std::vector<TSimHubPresence> Advance();
    // Takes the events the devices hold (the hub reads them off its lines).
    std::vector<TSimHubEvent> TakeEvents();

    bool Has(std::uint32_t id) const { return Find(id) != nullptr; }
    bool SetPresent(std::uint32_t id, bool present);
    bool InjectEvent(std::uint32_t id, const TSimEvent& event);
    bool Remove(std::uint32_t id);
    bool ChangeAddress(std::uint32_t id, int address);
    // 0 takes the fault away.
    bool SetRawError(std::uint32_t id, int code);
    bool SetLineActive(int id, bool active);
    bool RemoveLine(int id);
    bool HasLine(int id) const;

private:
    struct TEntry {
        TSimHubDevice FConfig;
        std::unique_ptr<TSimDeviceState> FState;
        bool FReportedPresent = true;
        int FRawError = 0;
    };

    TEntry* Find(std::uint32_t id);
    const TEntry* Find(std::uint32_t id) const;
    TSimHubJson DeviceJson(const TEntry& e) const;
    TSimHubJson LineJson(const TSimHubLine& line) const;
    void SetClock(TSimDeviceState& device) const;

    std::chrono::steady_clock::time_point FStart;
    std::chrono::system_clock::time_point FWallStart;
    std::vector<TSimHubPort> FPorts;
    std::vector<TSimHubLine> FLines;
    std::vector<TEntry> FDevices;
    bool FStoredFirst = false;
};
