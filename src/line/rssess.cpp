#include "line/rssess.h"

#include "common/DateTime.h"
#include "line/RSSForm.h"

#include <cstdio>

namespace {
// Payload of an answer message: the finished entry, whose mMessage.LParam points to the
// answer frame kept beside it.
struct TAnswerPayload {
    TLoopMessage Entry;
    TStringBytes Answer;
};
} // namespace

TRSSession::TRSSession(TRSSFORM* sendHandle) : SendHandle(sendHandle) {
    FSettings = DefaultSessionSettings();
    std::lock_guard lock(PostCritSect);
    FTable.Devices[128] = fSearchPriority;
    FTable.Init();
    Rebuild();
}

TRSSession::~TRSSession() {
    Stop();
}

// ---------------------------------------------------------------- callers' queue

std::int32_t TRSSession::CommandRSS(std::uintptr_t postHandle, std::uint32_t msg,
                                    const TStringBytes& command, std::int32_t fast,
                                    const TCommPackSender* pkuData, std::int64_t fullAddress,
                                    std::int32_t genGuid, std::int32_t wParam,
                                    std::uint8_t countRequest, void* data) {
    if (pkuData != nullptr && pkuData->AddrPKU == 0) {
        return -1;
    }
    TLoopMessage entry;
    entry.Handle = postHandle;
    entry.Fast = fast;
    entry.FullAddress = fullAddress;
    if (pkuData != nullptr) {
        entry.HasPackSender = true;
        entry.PackSender = *pkuData;
    }
    entry.lData = static_cast<std::uint32_t>(command.Size());
    entry.mMessage.Msg = msg;
    entry.WParam = wParam;
    entry.Request = countRequest;
    entry.Data = data;
    entry.Command = command;
    entry.Address = static_cast<std::uint8_t>(command[1] & 0x7F);
    entry.Cmd = command[4];
    const std::int32_t number = FCallerQueue.Add(std::move(entry), genGuid);
    if (number >= 0 && GetSettings().LogCommand) {
        char text[96];
        std::snprintf(text, sizeof text, "Команда %d  помещена в буфер Всего:%zu", number,
                      FCallerQueue.Count());
        LogCmd(text);
    }
    return number;
}

std::size_t TRSSession::PendingCommands() const {
    return FCallerQueue.Count();
}

void TRSSession::QueueOwnCommand(const TStringBytes& frame, bool forced) {
    TLoopMessage entry;
    entry.Command = frame;
    entry.lData = static_cast<std::uint32_t>(frame.Size());
    entry.Address = static_cast<std::uint8_t>(frame[1] & 0x7F);
    entry.Cmd = frame[4];
    entry.lFlag = OwnCommandFlag;
    entry.Power = forced;
    FCallerQueue.Add(std::move(entry), -1);
}

// ---------------------------------------------------------------- run state

void TRSSession::SetWork(bool value) {
    if (value) {
        FFirstPass = true;
        FClosePortRequest = false;
        if (!FThread.joinable()) {
            if (PortUnusable()) {
                std::lock_guard send(FSendLock);
                if (!InitPort()) {
                    return;
                }
            }
            FTerminated = false;
            fWork = true;
            FThread = std::thread([this] { ThreadMain(); });
            return;
        }
        fWork = true;
    } else {
        fWork = false;
        FClosePortRequest = true;
    }
    Wake();
}

void TRSSession::ReopenPort() {
    if (!FThread.joinable()) {
        std::lock_guard send(FSendLock);
        ClosePortFile();
        return;
    }
    FReopenRequest = true;
    Wake();
}

void TRSSession::Wake() {
    { std::lock_guard lock(FWakeMutex); }
    FWakeCv.notify_all();
}

void TRSSession::Stop() {
    FTerminated = true;
    fWork = false;
    Wake();
    {
        std::lock_guard lock(FCallLock);
        if (FCurrentCall) {
            std::lock_guard callLock(FCurrentCall->M);
            FCurrentCall->Cv.notify_all();
        }
    }
    if (FThread.joinable()) {
        FThread.join();
    }
    std::lock_guard send(FSendLock);
    ClosePortFile();
}

int TRSSession::getComPort() const {
    return FReservMode.load() ? FReservComPort.load() : fComPort.load();
}

void TRSSession::SetComPort(int value) {
    if (value < 1 || value > 255) {
        value = 1;
    }
    const bool wasWork = fWork.load();
    Stop();
    fComPort = value;
    FReservMode = false;
    if (wasWork) {
        SetWork(true);
    }
    if (FChangeNumPort) {
        FChangeNumPort(*this, value);
    }
}

void TRSSession::SetReservComPort(int value) {
    FReservComPort = value;
}

void TRSSession::Init() {
    if (!FThread.joinable()) {
        std::lock_guard send(FSendLock);
        ClosePortFile();
    } else {
        FClosePortRequest = true;
        Wake();
    }
    {
        std::lock_guard lock(PostCritSect);
        FTable.Init();
        FKeys.ClearAll();
        PrioritySum = 15;
    }
    FConsole->Clear();
    ReloadParams();
    Rebuild();
}

void TRSSession::Rebuild() {
    std::lock_guard lock(PostCritSect);
    FTable.Devices[128] = fSearchPriority;
    MainSequence = BuildMainSequence(FTable.Devices, fSearchPriority);
    MainSequenceCount = static_cast<int>(MainSequence.size()) - 1;
    PrioritySum = MainSequenceCount;
    if (LoopIndex > MainSequenceCount) {
        LoopIndex = 0;
    }
}

// ---------------------------------------------------------------- settings

TRSSessionSettings TRSSession::GetSettings() const {
    std::lock_guard lock(PostCritSect);
    return FSettings;
}

void TRSSession::SetSettings(const TRSSessionSettings& settings) {
    std::lock_guard lock(PostCritSect);
    FSettings = settings;
}

void TRSSession::SetGlobalSettings(std::optional<TRSSessionSettings> settings) {
    std::lock_guard lock(PostCritSect);
    FGlobalSettings = std::move(settings);
}

void TRSSession::ReloadParams() {
    if (NotReloadParams) {
        return;
    }
    std::lock_guard lock(PostCritSect);
    FSettings = FGlobalSettings.value_or(DefaultSessionSettings());
}

TLineTransportSettings TRSSession::GetTransportSettings() const {
    std::lock_guard lock(PostCritSect);
    return FTransport;
}

void TRSSession::SetTransportSettings(const TLineTransportSettings& transport) {
    std::lock_guard lock(PostCritSect);
    FTransport = transport;
}

void TRSSession::SetPortBaud(int baud) {
    FPortBaud = LoopInterface.load() == 1 ? 9600 : baud;
    ChangeSettings([&](TRSSessionSettings& s) { s.SpeedRSS = FPortBaud.load(); });
}

int TRSSession::GetPortBaud() const {
    return FPortBaud.load();
}

// ---------------------------------------------------------------- device table

std::uint16_t TRSSession::GetDeviceType(int addr) const {
    std::lock_guard lock(PostCritSect);
    return FTable.GetDeviceType(addr);
}

void TRSSession::SetDeviceType(int addr, std::uint16_t type) {
    std::lock_guard lock(PostCritSect);
    FTable.SetDeviceType(addr, type, std::chrono::steady_clock::now());
}

std::uint32_t TRSSession::GetDeviceVersions(int addr) const {
    std::lock_guard lock(PostCritSect);
    return TDeviceTable::ValidAddress(addr) ? FTable.DeviceVersions[addr] : 0;
}

void TRSSession::SetDeviceVersions(int addr, std::uint32_t version) {
    std::lock_guard lock(PostCritSect);
    if (TDeviceTable::ValidAddress(addr)) {
        FTable.DeviceVersions[addr] = version;
    }
}

bool TRSSession::GetDeviceInLoader(int addr) const {
    std::lock_guard lock(PostCritSect);
    return TDeviceTable::ValidAddress(addr) && FTable.DeviceInLoader[addr];
}

std::uint8_t TRSSession::getDevices(int addr) const {
    std::lock_guard lock(PostCritSect);
    return addr >= 0 && addr <= 128 ? FTable.Devices[addr] : DEV_NONE;
}

void TRSSession::setDevices(int addr, std::uint8_t weight) {
    {
        std::lock_guard lock(PostCritSect);
        if (!TDeviceTable::ValidAddress(addr)) {
            return;
        }
        FTable.Devices[addr] = weight;
    }
    Rebuild();
}

bool TRSSession::getPostLostDevice(int addr) const {
    std::lock_guard lock(PostCritSect);
    return addr >= 0 && addr < 256 && FTable.IsLost(addr);
}

void TRSSession::setPostLostDevice(int addr, bool lost) {
    std::lock_guard lock(PostCritSect);
    if (addr >= 0 && addr < 256) {
        FTable.PostLostDevice.set(static_cast<std::size_t>(addr), lost);
    }
}

std::uint16_t TRSSession::GetKey(int addr) const {
    std::lock_guard lock(PostCritSect);
    return FKeys.Get(static_cast<std::uint8_t>(addr));
}

void TRSSession::ClearKey(int addr) {
    std::lock_guard lock(PostCritSect);
    FKeys.Clear(static_cast<std::uint8_t>(addr));
}

std::vector<std::uint8_t> TRSSession::GetMainSequence() const {
    std::lock_guard lock(PostCritSect);
    return MainSequence;
}

std::uint8_t TRSSession::GetSearchPriority() const {
    std::lock_guard lock(PostCritSect);
    return fSearchPriority;
}

void TRSSession::SetSearchPriority(std::uint8_t value) {
    {
        std::lock_guard lock(PostCritSect);
        fSearchPriority = value;
    }
    Rebuild();
}

TRSSessionCounters TRSSession::GetCounters() const {
    std::lock_guard lock(FCountersLock);
    return FCounters;
}

// ---------------------------------------------------------------- notifications

void TRSSession::SetSendHandle(TRSSFORM* form) {
    SendHandle = form;
}

void TRSSession::Notify(std::uint32_t msg, std::int64_t wParam, std::shared_ptr<void> payload,
                        const void* lParam) {
    TRSSFORM* form = SendHandle.load();
    if (form == nullptr) {
        return;
    }
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    if (form->OnOwnThread()) {
        form->Dispatch(message);
        return;
    }
    auto call = std::make_shared<TBlockingCall>();
    call->Message = message;
    call->Payload = std::move(payload);
    {
        std::lock_guard lock(FCallLock);
        FCurrentCall = call;
    }
    form->Post(call);
    {
        std::unique_lock lock(call->M);
        call->Cv.wait(lock, [&] { return call->Done || Stopping(); });
        if (!call->Done) {
            call->Abandoned = true;
        }
    }
    std::lock_guard lock(FCallLock);
    FCurrentCall.reset();
}

void TRSSession::NotifyAddress(std::int64_t code, std::uint8_t addr) {
    auto payload = std::make_shared<std::uint8_t>(addr);
    const void* p = payload.get();
    Notify(WM_RSSESSION, code, std::move(payload), p);
}

void TRSSession::NotifyAnswer(const TLoopMessage& entry, const TStringBytes& answer) {
    auto payload = std::make_shared<TAnswerPayload>();
    payload->Entry = entry;
    payload->Answer = answer;
    payload->Entry.mMessage.LParam = &payload->Answer;
    const void* p = &payload->Entry;
    Notify(WM_RSANSWER, 0, std::move(payload), p);
}

void TRSSession::EventRSS(TMessage& message) {
    switch (message.Msg) {
    case WM_RSSESSION: {
        const auto* addr = static_cast<const std::uint8_t*>(message.LParam);
        switch (message.WParam) {
        case RSC_LOST:
            OnDeviceLost(*addr);
            if (fLostDevice) {
                fLostDevice(*this, *addr);
            }
            break;
        case RSC_FOUND:
            OnDeviceFound(*addr);
            if (fNewDevice) {
                fNewDevice(*this, *addr);
            }
            break;
        case RSC_FALSE:
            OnFalseDevice(*addr);
            if (fFalseDevice) {
                fFalseDevice(*this, *addr);
            }
            break;
        case RSC_EVENT: {
            const auto* frame = static_cast<const TStringBytes*>(message.LParam);
            if (!NoAcknowledge.load() && frame->Size() > 5 && fNewEventProc) {
                fNewEventProc(*this, *frame);
            }
            break;
        }
        case RSC_BADLOOP:
            if (FRSDeviceBadLoopProc) {
                FRSDeviceBadLoopProc(*this, *static_cast<const TBadLoopNotice*>(message.LParam));
            }
            break;
        case RSC_CHANNEL:
            if (FChannelEv) {
                const auto* n = static_cast<const TChannelNotice*>(message.LParam);
                FChannelEv(*this, n->Port, n->Code);
            }
            break;
        case RSC_READER_EVENT:
            if (FReaderEvent) {
                FReaderEvent(*this, *static_cast<const TReaderEventNotice*>(message.LParam));
            }
            break;
        case RSC_FAST_SEARCH:
            if (FOnFastSearch) {
                FOnFastSearch(*this, *addr);
            }
            break;
        default:
            ConsoleEvent(message);
            break;
        }
        break;
    }
    case WM_RSANSWER: {
        const auto* entry = static_cast<const TLoopMessage*>(message.LParam);
        if (FRSAnswerAsyncCommand) {
            FRSAnswerAsyncCommand(*this, entry->Handle, entry->Fast, entry->GUID,
                                  entry->FullAddress, entry->mMessage);
        }
        break;
    }
    case WM_RSPROGRESS:
        if (FProgressSearchDevice) {
            FProgressSearchDevice(*this, *static_cast<const TSearchProgress*>(message.LParam));
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- logging

std::string TRSSession::Stamp() const {
    return FormatDateTime("dd.mm.yy hh:nn:ss.zzz", Now());
}
