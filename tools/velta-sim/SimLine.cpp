#include "SimLine.h"

#include "DeviceFrames.h"

#include <utility>

TSimLine::TSimLine(const TSimScenario& scenario)
    : FStartTicks(std::chrono::steady_clock::now().time_since_epoch().count()),
      FClockWaits(scenario.FLine.FClockAtFirstFrame), FWallStart(std::chrono::system_clock::now()),
      FFaults(scenario.FSeed) {
    FFaults.SetShares(scenario.FFaults);
    FFaults.SetSilentWindows(scenario.FSilent);
    TSimNow now = Now();
    for (const auto& d : scenario.FDevices)
        FDevices[d.FAddress] = std::make_unique<TSimDeviceState>(d, now);
}

TSimNow TSimLine::Now() const {
    TSimNow now;
    if (!FClockWaits.load()) {
        const std::chrono::steady_clock::time_point start{
            std::chrono::steady_clock::duration(FStartTicks.load())};
        now.FSinceStart =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    now.FWall = std::chrono::system_clock::now();
    return now;
}

TSimDeviceState* TSimLine::Find(int address) {
    auto it = FDevices.find(address);
    return it == FDevices.end() ? nullptr : it->second.get();
}

const TSimDeviceState* TSimLine::Find(int address) const {
    auto it = FDevices.find(address);
    return it == FDevices.end() ? nullptr : it->second.get();
}

std::optional<std::vector<std::uint8_t>>
TSimLine::HandleFrame(std::span<const std::uint8_t> frame) {
    if (FClockWaits.load()) {
        std::call_once(FClockStarted, [this] {
            FStartTicks = std::chrono::steady_clock::now().time_since_epoch().count();
            FClockWaits = false;
        });
    }
    return HandleFrame(frame, Now());
}

std::optional<std::vector<std::uint8_t>> TSimLine::HandleFrame(std::span<const std::uint8_t> frame,
                                                               const TSimNow& now) {
    std::lock_guard lock(FLock);
    // The key the addressed device holds unscrambles the body.
    TSessionKeys keys;
    std::uint8_t address = frame.empty() ? 0 : (frame[0] & 0x7F);
    TSimDeviceState* device = Find(address);
    if (device != nullptr)
        keys.Set(address, device->SessionKey());

    DeviceFrames::TReceivedRequest request = DeviceFrames::CheckRequest(frame, keys);
    if (request.Result != DeviceFrames::RC_OK) {
        ++FCounters.FBadFrames;
        return std::nullopt;
    }
    ++FCounters.FRequests;
    ++FCounters.FByAddress[address];

    if (address == 0) {
        // Broadcasts are never answered; a broadcast clock setting reaches every device.
        ++FCounters.FBroadcasts;
        ++FCounters.FByCommand[request.Command];
        if (request.Command == 41 && request.Mask == 0) {
            auto data = request.Data.AsBytes();
            for (auto& [a, d] : FDevices) {
                d->Advance(now);
                if (d->IsPresent(now))
                    d->Handle(41, data, now);
            }
        }
        return std::nullopt;
    }
    if (device == nullptr) {
        ++FCounters.FToNoDevice;
        ++FCounters.FByCommand[request.Command];
        if (request.Command == 1)
            FPollRate.Add(now.FSinceStart);
        return std::nullopt;
    }
    if (request.Scrambled && request.KeyByte != 0 && device->SessionKey() == 0) {
        // A device without a key cannot read a scrambled body (it forgot the key when it
        // came back); it keeps quiet until the master offers a new key.
        ++FCounters.FUndecodable;
        return std::nullopt;
    }
    ++FCounters.FByCommand[request.Command];
    if (request.Command == 1)
        FPollRate.Add(now.FSinceStart);
    if (request.Mask != 0)
        ++FCounters.FScrambled;
    if (request.Command == 3 && request.Scrambled)
        ++FCounters.FScrambledReceipts;

    device->Advance(now);
    if (!device->IsPresent(now)) {
        ++FCounters.FToNoDevice;
        return std::nullopt;
    }
    if (FFaults.IsSilent(now.FSinceStart)) {
        ++FCounters.FSilenced;
        return std::nullopt;
    }

    const std::uint64_t offeredBefore = device->EventsOffered();
    const std::uint64_t confirmedBefore = device->EventsConfirmed();
    auto payload = device->Handle(request.Command, request.Data.AsBytes(), now);
    FCounters.FEventsOffered += device->EventsOffered() - offeredBefore;
    FCounters.FEventsConfirmed += device->EventsConfirmed() - confirmedBefore;
    if (!payload)
        return std::nullopt;
    while (payload->size() < 3) // an answer frame has at least six bytes
        payload->push_back(0);

    const TSimFaultShares* own = device->Config().FFaults ? &*device->Config().FFaults : nullptr;
    std::uint8_t answerAddress = address;
    const ESimFault fault = FFaults.Decide(now.FSinceStart, own);
    switch (fault) {
    case SF_SILENT:
        ++FCounters.FSilenced;
        return std::nullopt;
    case SF_DROP:
        ++FCounters.FDropped;
        ++FCounters.FDroppedByAddress[address];
        return std::nullopt;
    case SF_UNEXPECTED_CODE:
        ++FCounters.FUnexpectedCode;
        (*payload)[0] = SimUnexpectedAnswerCode;
        break;
    case SF_ERROR_REPLY:
        ++FCounters.FErrorReplies;
        *payload = {SimErrorReplyCode, 0, 0};
        break;
    case SF_WRONG_ADDRESS:
        ++FCounters.FWrongAddress;
        answerAddress = static_cast<std::uint8_t>(address % 127 + 1);
        break;
    default:
        break;
    }
    TStringBytes answer = DeviceFrames::BuildAnswer(answerAddress, TStringBytes(*payload),
                                                    request.Mask, request.Mask != 0);
    std::vector<std::uint8_t> bytes = answer.AsBytes();
    if (fault == SF_CORRUPT_CRC) {
        ++FCounters.FCorruptedCrc;
        ++FCounters.FCorruptedCrcByAddress[address];
        bytes.back() ^= 0x5A;
    }
    ++FCounters.FAnswers;
    const int lateCommand = device->Config().FLateCommand;
    if ((lateCommand < 0 || lateCommand == request.Command) &&
        ++FAnswersGiven[address] <= device->Config().FLateAnswers) {
        FAnswerDelay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(device->Config().FLateMs));
    }
    return bytes;
}

std::chrono::steady_clock::duration TSimLine::TakeAnswerDelay() {
    std::lock_guard lock(FLock);
    return std::exchange(FAnswerDelay, std::chrono::steady_clock::duration{});
}

void TSimLine::CountBadFrame() {
    std::lock_guard lock(FLock);
    ++FCounters.FBadFrames;
}

void TSimLine::CountBytesIn(std::size_t n) {
    std::lock_guard lock(FLock);
    FCounters.FBytesReceived += n;
}

void TSimLine::CountBytesOut(std::size_t n) {
    std::lock_guard lock(FLock);
    FCounters.FBytesSent += n;
}

void TSimLine::CountDatagram(bool ignored) {
    std::lock_guard lock(FLock);
    ++FCounters.FDatagrams;
    if (ignored)
        ++FCounters.FDatagramsIgnored;
}

TSimCounters TSimLine::Counters() const {
    std::lock_guard lock(FLock);
    TSimCounters c = FCounters;
    double now = Now().FSinceStart;
    c.FPollsLastSecond = FPollRate.LastSecond(now);
    c.FPollsPerSecond = FPollRate.Average();
    c.FUptimeSec = now;
    return c;
}

void TSimLine::ResetCounters() {
    std::lock_guard lock(FLock);
    FCounters = TSimCounters();
    FPollRate.Reset();
}

std::vector<int> TSimLine::Addresses() const {
    std::lock_guard lock(FLock);
    std::vector<int> out;
    for (const auto& [a, d] : FDevices)
        out.push_back(a);
    return out;
}

bool TSimLine::ModifyDevice(int address, const std::function<void(TSimDevice&)>& change) {
    std::lock_guard lock(FLock);
    TSimDeviceState* d = Find(address);
    if (d == nullptr)
        return false;
    change(d->Config());
    d->Config().FAddress = address; // the map is keyed by the address
    return true;
}

bool TSimLine::AddDevice(const TSimDevice& device) {
    std::lock_guard lock(FLock);
    if (device.FAddress < 1 || device.FAddress > 127 || Find(device.FAddress) != nullptr)
        return false;
    FDevices[device.FAddress] = std::make_unique<TSimDeviceState>(device, Now());
    return true;
}

bool TSimLine::RemoveDevice(int address) {
    std::lock_guard lock(FLock);
    return FDevices.erase(address) > 0;
}

bool TSimLine::InjectEvent(int address, const TSimEvent& event) {
    std::lock_guard lock(FLock);
    TSimDeviceState* d = Find(address);
    if (d == nullptr)
        return false;
    d->AddEvent(event, Now());
    return true;
}

bool TSimLine::SetDevicePresent(int address, bool present) {
    std::lock_guard lock(FLock);
    TSimDeviceState* d = Find(address);
    if (d == nullptr)
        return false;
    d->SetForcedAbsent(!present, Now());
    return true;
}

void TSimLine::SetFaults(const TSimFaultShares& shares) {
    std::lock_guard lock(FLock);
    FFaults.SetShares(shares);
}

void TSimLine::SilenceFor(double seconds) {
    std::lock_guard lock(FLock);
    FFaults.SilenceUntil(Now().FSinceStart + seconds);
}

std::size_t TSimLine::PendingEvents(int address) const {
    std::lock_guard lock(FLock);
    const TSimDeviceState* d = Find(address);
    return d ? d->PendingEvents() : 0;
}

std::optional<std::uint8_t> TSimLine::SessionKey(int address) const {
    std::lock_guard lock(FLock);
    const TSimDeviceState* d = Find(address);
    if (d == nullptr)
        return std::nullopt;
    return d->SessionKey();
}

bool TSimLine::ClockSet(int address) const {
    std::lock_guard lock(FLock);
    const TSimDeviceState* d = Find(address);
    return d != nullptr && d->ClockSet();
}

std::optional<std::chrono::system_clock::time_point> TSimLine::DeviceTime(int address) const {
    std::lock_guard lock(FLock);
    const TSimDeviceState* d = Find(address);
    if (d == nullptr)
        return std::nullopt;
    return d->DeviceTime(Now());
}

std::uint64_t TSimLine::RelaysReceived(int address) const {
    std::lock_guard lock(FLock);
    const TSimDeviceState* d = Find(address);
    return d ? d->RelaysReceived() : 0;
}
