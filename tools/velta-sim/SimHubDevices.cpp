/*
 * Holds the simulated hub's mutable model: ports, lines and device entries copied from the
 * scenario, each device with its own TSimDeviceState that answers raw commands and produces
 * events. Every device reads time from Now, which adds the steady-clock time elapsed since
 * construction to the wall time captured then. The hub calls Advance to learn presence changes and
 * TakeEvents to collect events. FReportedPresent, the presence last told to clients, is kept in
 * step by Advance and used by the JSON lists and by TakeEvents. The setters used by control
 * commands return false for unknown ids.
 */
#include "SimHubDevices.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int ErrInvalidParams = 1001;
constexpr int ErrDeviceLost = 1105;
constexpr int ErrUnknownObject = 1200;
constexpr std::uint8_t TimeRequestCode = 203;
constexpr std::uint8_t SetTimeCommand = 41;

} // namespace

// Every entry starts from the scenario. Inactive devices are forced absent, and the reported
// presence is taken from the state. A raw error from the scenario's faults is copied, with 0
// meaning none.
TSimHubDevices::TSimHubDevices(const TSimHub& hub)
    : FStart(std::chrono::steady_clock::now()), FWallStart(std::chrono::system_clock::now()),
      FPorts(hub.FPorts), FLines(hub.FLines), FStoredFirst(hub.FStoredFirst) {
    TSimNow now = Now();
    for (const auto& d : hub.FDevices) {
        TEntry e;
        e.FConfig = d;
        e.FState = std::make_unique<TSimDeviceState>(d.FDevice, now);
        if (!d.FActive)
            e.FState->SetForcedAbsent(true, now);
        e.FReportedPresent = e.FState->IsPresent(now);
        e.FRawError = 0;
        auto fault = hub.FFaults.FRawErrors.find(d.FDeviceId);
        if (fault != hub.FFaults.FRawErrors.end())
            e.FRawError = fault->second;
        FDevices.push_back(std::move(e));
    }
}

// Wall time is derived from the steady clock, so it advances evenly from the start even if the
// system clock is set meanwhile.
TSimNow TSimHubDevices::Now() const {
    auto elapsed = std::chrono::steady_clock::now() - FStart;
    TSimNow now;
    now.FSinceStart = std::chrono::duration<double>(elapsed).count();
    now.FWall =
        FWallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
    return now;
}

// Linear search by device id. The returned pointer is valid only until FDevices changes size.
TSimHubDevices::TEntry* TSimHubDevices::Find(std::uint32_t id) {
    for (auto& e : FDevices)
        if (e.FConfig.FDeviceId == id)
            return &e;
    return nullptr;
}

const TSimHubDevices::TEntry* TSimHubDevices::Find(std::uint32_t id) const {
    return const_cast<TSimHubDevices*>(this)->Find(id);
}

TSimHubJson TSimHubDevices::PortList() const {
    TSimHubJson list = TSimHubJson::array();
    for (const auto& p : FPorts) {
        // owner ends as the id of the last line whose transport is this port, or -1 when no line
        // uses it.
        int owner = -1;
        for (const auto& l : FLines)
            if (l.FPort == p.FId)
                owner = l.FId;
        list.push_back({{"id", p.FId}, {"active", p.FActive}, {"type", p.FType}, {"owner", owner}});
    }
    return list;
}

TSimHubJson TSimHubDevices::LineJson(const TSimHubLine& l) const {
    const TSimHubTiming& t = l.FTiming;
    const TSimHubLineOptions& o = l.FOptions;
    return {{"id", l.FId},
            {"active", l.FActive},
            {"protocol", l.FProtocol},
            {"transport", l.FPort},
            {"baudRate", l.FBaudRate},
            {"timing",
             {{"ack_pause", t.FAckPause},
              {"broadcast_pause", t.FBroadcastPause},
              {"request_command", t.FRequestCommand},
              {"request_event", t.FRequestEvent},
              {"session_pause", t.FSessionPause}}},
            {"options",
             {{"enableLogging", o.FEnableLogging},
              {"enableCrypto", o.FEnableCrypto},
              {"enableRelay", o.FEnableRelay},
              {"noAnswerCountAllow", o.FNoAnswerCountAllow}}}};
}

TSimHubJson TSimHubDevices::LineList() const {
    TSimHubJson list = TSimHubJson::array();
    for (const auto& l : FLines)
        list.push_back(LineJson(l));
    return list;
}

TSimHubJson TSimHubDevices::DeviceJson(const TEntry& e) const {
    std::string path = "|" + std::to_string(e.FConfig.FLine) + "|";
    if (e.FConfig.FMaster >= 0)
        path += std::to_string(e.FConfig.FMaster) + "|";
    path += std::to_string(e.FConfig.FDevice.FAddress);
    // active is the presence last reported, not the state's current one, so the lists agree with
    // the notifications sent so far.
    TSimHubJson device = {{"path", path},
                          {"deviceId", e.FConfig.FDeviceId},
                          {"type", e.FConfig.FDevice.FType},
                          {"firmware", e.FConfig.FDevice.FVersion},
                          {"active", e.FReportedPresent},
                          {"storeInDB", e.FConfig.FStoreInDB}};
    if (e.FConfig.FStoreInDB) {
        device["dbType"] = e.FConfig.FDevice.FType;
        device["dbFirmware"] = e.FConfig.FDevice.FVersion;
    }
    return device;
}

TSimHubJson TSimHubDevices::DeviceList() const {
    TSimHubJson list = TSimHubJson::array();
    const auto storedOnly = [](const TEntry& e) {
        return e.FConfig.FStoreInDB && !e.FReportedPresent;
    };
    // With FStoredFirst, entries stored in the database but not reported present come first, then
    // all the others in their order; each entry appears once either way.
    if (FStoredFirst) {
        for (const auto& e : FDevices)
            if (storedOnly(e))
                list.push_back(DeviceJson(e));
    }
    for (const auto& e : FDevices)
        if (!FStoredFirst || !storedOnly(e))
            list.push_back(DeviceJson(e));
    return list;
}

std::optional<TSimHubJson> TSimHubDevices::DeviceObject(std::uint32_t id) const {
    const TEntry* e = Find(id);
    if (e == nullptr)
        return std::nullopt;
    return DeviceJson(*e);
}

std::optional<TSimHubJson> TSimHubDevices::LineObject(int id) const {
    for (const auto& l : FLines)
        if (l.FId == id)
            return LineJson(l);
    return std::nullopt;
}

// Checks run in this order: unknown device (1200), empty command (1001), a configured error,
// absence (1105). So a device with a configured error answers with that error even while it is
// lost.
TSimHubRawResult TSimHubDevices::Raw(std::uint32_t id, const std::vector<std::uint8_t>& command) {
    TSimHubRawResult result;
    TEntry* e = Find(id);
    if (e == nullptr) {
        result.FError = ErrUnknownObject;
        return result;
    }
    if (command.empty()) {
        result.FError = ErrInvalidParams;
        return result;
    }
    if (e->FRawError != 0) {
        result.FError = e->FRawError;
        return result;
    }
    TSimNow now = Now();
    e->FState->Advance(now);
    if (!e->FState->IsPresent(now)) {
        result.FError = ErrDeviceLost;
        return result;
    }
    // The first byte is the command code and the rest its data: {16, 1, 2} runs command 16 with
    // data {1, 2}.
    std::vector<std::uint8_t> data(command.begin() + 1, command.end());
    auto answer = e->FState->Handle(command[0], data, now);
    // A request the device takes without answering (a receipt) comes back empty.
    if (answer)
        result.FAnswer = std::move(*answer);
    return result;
}

// Advances every device to now and returns only those whose presence differs from what was last
// reported, updating the reported value as it goes.
std::vector<TSimHubPresence> TSimHubDevices::Advance() {
    std::vector<TSimHubPresence> changes;
    TSimNow now = Now();
    for (auto& e : FDevices) {
        e.FState->Advance(now);
        bool present = e.FState->IsPresent(now);
        if (present != e.FReportedPresent) {
            e.FReportedPresent = present;
            changes.push_back({e.FConfig.FDeviceId, present});
        }
    }
    return changes;
}

void TSimHubDevices::SetClock(TSimDeviceState& device) const {
    const TSimNow now = Now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now.FWall);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Hands the device its set-time command with hour, minute, second, day, month and year as
    // bytes. tm_mon counts from 0, so January goes out as 1, and the year is counted from 2000 and
    // kept to one byte.
    device.Handle(SetTimeCommand,
                  {static_cast<std::uint8_t>(local.tm_hour),
                   static_cast<std::uint8_t>(local.tm_min), static_cast<std::uint8_t>(local.tm_sec),
                   static_cast<std::uint8_t>(local.tm_mday),
                   static_cast<std::uint8_t>(local.tm_mon + 1),
                   static_cast<std::uint8_t>((local.tm_year + 1900 - 2000) & 0xFF)},
                  now);
}

std::vector<TSimHubEvent> TSimHubDevices::TakeEvents() {
    std::vector<TSimHubEvent> events;
    for (auto& e : FDevices) {
        TSimJournalEntry entry;
        // Events of an absent device stay queued in its state until it is reported present again.
        while (e.FReportedPresent && e.FState->TakeEvent(entry)) {
            const TSimEvent& ev = entry.FEvent;
            // A time request is answered here from the hub's clock and never forwarded to clients.
            if (ev.FCode == TimeRequestCode) {
                // The hub is the master of its lines: it keeps its devices' clocks itself.
                SetClock(*e.FState);
                continue;
            }
            TSimHubEvent out;
            out.FDeviceId = e.FConfig.FDeviceId;
            // The raw event is the answer code, the code, the zone, the data bytes and then the
            // journal stamp bytes, in that order.
            out.FRaw = {ev.FAnswerCode, ev.FCode, ev.FZone};
            out.FRaw.insert(out.FRaw.end(), ev.FData.begin(), ev.FData.end());
            out.FRaw.insert(out.FRaw.end(), entry.FStampBytes.begin(), entry.FStampBytes.end());
            events.push_back(std::move(out));
        }
    }
    return events;
}

bool TSimHubDevices::SetPresent(std::uint32_t id, bool present) {
    TEntry* e = Find(id);
    if (e == nullptr)
        return false;
    // Presence is only forced off or released; after release the device state decides whether it
    // is present.
    e->FState->SetForcedAbsent(!present, Now());
    return true;
}

bool TSimHubDevices::InjectEvent(std::uint32_t id, const TSimEvent& event) {
    TEntry* e = Find(id);
    if (e == nullptr)
        return false;
    e->FState->AddEvent(event, Now());
    return true;
}

bool TSimHubDevices::Remove(std::uint32_t id) {
    auto it = std::find_if(FDevices.begin(), FDevices.end(),
                           [id](const TEntry& e) { return e.FConfig.FDeviceId == id; });
    if (it == FDevices.end())
        return false;
    FDevices.erase(it);
    return true;
}

bool TSimHubDevices::ChangeAddress(std::uint32_t id, int address) {
    TEntry* e = Find(id);
    if (e == nullptr || address < 1 || address > 127)
        return false;
    // Both copies of the address change: the entry's configuration feeds the path in DeviceJson,
    // and the device state keeps its own.
    e->FConfig.FDevice.FAddress = address;
    e->FState->Config().FAddress = address;
    return true;
}

bool TSimHubDevices::SetRawError(std::uint32_t id, int code) {
    TEntry* e = Find(id);
    if (e == nullptr)
        return false;
    e->FRawError = code;
    return true;
}

bool TSimHubDevices::SetLineActive(int id, bool active) {
    for (auto& l : FLines)
        if (l.FId == id) {
            l.FActive = active;
            return true;
        }
    return false;
}

// Removing a line leaves the devices configured on it in place.
bool TSimHubDevices::RemoveLine(int id) {
    auto it = std::find_if(FLines.begin(), FLines.end(),
                           [id](const TSimHubLine& l) { return l.FId == id; });
    if (it == FLines.end())
        return false;
    FLines.erase(it);
    return true;
}

bool TSimHubDevices::HasLine(int id) const {
    return std::any_of(FLines.begin(), FLines.end(),
                       [id](const TSimHubLine& l) { return l.FId == id; });
}
