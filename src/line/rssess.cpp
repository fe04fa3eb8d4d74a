#include "line/rssess.h"

#include "common/DateTime.h"
#include "line/RSSForm.h"

#include <cstdio>
#include <variant>

namespace {
// One callable from a set of lambdas, one per kind of notice.
template <class... F> struct TOverloaded : F... { using F::operator()...; };
template <class... F> TOverloaded(F...) -> TOverloaded<F...>;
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
            FStopSignal.Clear();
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
    FStopSignal.Raise();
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

void TRSSession::Notify(TRSNotice notice) {
    FQuality.Note(notice);
    TRSSFORM* form = SendHandle.load();
    if (form == nullptr) {
        return;
    }
    if (form->OnOwnThread()) {
        form->Dispatch(notice);
        return;
    }
    auto call = std::make_shared<TBlockingCall>();
    call->Notice = std::move(notice);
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

void TRSSession::EventRSS(const TRSNotice& notice) {
    std::visit(TOverloaded{
                   [this](const TDeviceLostNotice& n) {
                       OnDeviceLost(n.Address);
                       if (fLostDevice) {
                           fLostDevice(*this, n.Address);
                       }
                   },
                   [this](const TDeviceFoundNotice& n) {
                       OnDeviceFound(n.Address);
                       if (fNewDevice) {
                           fNewDevice(*this, n.Address);
                       }
                   },
                   [this](const TFalseDeviceNotice& n) {
                       OnFalseDevice(n.Address);
                       if (fFalseDevice) {
                           fFalseDevice(*this, n.Address);
                       }
                   },
                   [this](const TEventNotice& n) {
                       if (!NoAcknowledge.load() && n.Frame.Size() > 5 && fNewEventProc) {
                           fNewEventProc(*this, n.Frame);
                       }
                   },
                   [this](const TBadLoopNotice& n) {
                       if (FRSDeviceBadLoopProc) {
                           FRSDeviceBadLoopProc(*this, n);
                       }
                   },
                   [this](const TChannelNotice& n) {
                       if (FChannelEv) {
                           FChannelEv(*this, n.Port, n.Code);
                       }
                   },
                   [this](const TReaderEventNotice& n) {
                       if (FReaderEvent) {
                           FReaderEvent(*this, n);
                       }
                   },
                   [this](const TFastSearchNotice& n) {
                       if (FOnFastSearch) {
                           FOnFastSearch(*this, n.Address);
                       }
                   },
                   [this](const TCommandAnswerNotice& n) {
                       if (FRSAnswerAsyncCommand) {
                           // The answer record points to the frame only while the callback runs.
                           TMessage answer = n.Entry.mMessage;
                           answer.LParam = &n.Answer;
                           FRSAnswerAsyncCommand(*this, n.Entry.Handle, n.Entry.Fast, n.Entry.GUID,
                                                 n.Entry.FullAddress, answer);
                       }
                   },
                   [this](const TSearchProgress& n) {
                       if (FProgressSearchDevice) {
                           FProgressSearchDevice(*this, n);
                       }
                   },
                   [this](const TConsoleEventNotice& n) {
                       if (FRSNewEventPKU) {
                           FRSNewEventPKU(*this, n.Event);
                       }
                   },
                   [this](const TConsoleFoundNotice& n) {
                       if (FRSNewPKU) {
                           FRSNewPKU(*this, n.Console);
                       }
                   },
                   [this](const TConsoleLostNotice& n) {
                       if (FRSLostPKU) {
                           FRSLostPKU(*this, n.Console);
                       }
                   },
                   [this](const TDeviceHookedNotice& n) {
                       if (FInitializationDeviceConnectToPKU) {
                           FInitializationDeviceConnectToPKU(*this, n.Console);
                       }
                   },
               },
               notice);
}

// ---------------------------------------------------------------- logging

std::string TRSSession::Stamp() const {
    return FormatDateTime("dd.mm.yy hh:nn:ss.zzz", Now());
}
