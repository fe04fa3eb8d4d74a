/*
 * Connects per-port settings to a session behind IRebuildRSS. TTimeConstantPortProperty writes the
 * managed timing defaults into the session and keeps a copy of the timing values as the session
 * holds them. TComPortProperty pushes a TLineSettings value into the session with ApplySettings
 * and rebuilds one from the session with Settings. Most of its setters do nothing without a bound
 * session, write to the session and then raise OnChange with the port number. Its destructor hands
 * Settings() to OnWriteBack, so the owner gets back what the user changed while the port ran.
 * TCollectComPorts owns the properties and keeps each PropIndex equal to its position in the list.
 */
#include "line/ComPortProperty.h"

#include "line/RebuildRss.h"

#include <algorithm>

namespace {

// Pairs a timing value with what the session gets when a property is created for it.
struct TManagedDefault {
    ETimeConstant Which;
    int Value;
};
// tcConfirmationConstant and tcPauseTotalCommand are not listed, so they keep whatever the session
// already had.
constexpr TManagedDefault ManagedDefaults[] = {
    {tcCmdIntervalTimeout, 0},
    {tcCmdTimeoutConstant, 600},
    {tcCmdTimeoutMultiplier, 0},
    {tcIntervalTimeout, 0},
    {tcTimeoutConstant, 30},
    {tcTimeoutMultiplier, 0},
    {tcTailInUs, 400},
    {tcStartTimeout, 4},
    {tcTotalWriteConstant, 1000},
    {tcCmdTotalWriteConstant, 1000},
    {tcPauseFromSession, 0},
};

} // namespace

// ---------------------------------------------------------------- timing values

TTimeConstantPortProperty::TTimeConstantPortProperty(IRebuildRSS* port) : FComPort(port) {
    // Without a session the cached values stay zero.
    if (FComPort == nullptr) {
        return;
    }
    FComPort->setNotReloadParams(true);
    for (const auto& d : ManagedDefaults) {
        FComPort->setTimeConstant(d.Which, d.Value);
    }
    // Reads back after writing, so the cache holds what the session kept for every index
    // 0..tcPauseTotalCommand, the last slot of FValues.
    for (int i = 0; i <= tcPauseTotalCommand; ++i) {
        FValues[i] = FComPort->getTimeConstant(static_cast<ETimeConstant>(i));
    }
}

// Returns the cached copy, not a fresh read from the session; which must lie in
// 0..tcPauseTotalCommand.
int TTimeConstantPortProperty::Get(ETimeConstant which) const {
    return FValues[which];
}

void TTimeConstantPortProperty::Set(ETimeConstant which, int value) {
    // Unbound: only the cache changes, and no event is raised.
    if (FComPort == nullptr) {
        FValues[which] = value;
        return;
    }
    FComPort->setTimeConstant(which, value);
    // The cache takes the session's value rather than the one asked for, so the two never differ.
    FValues[which] = FComPort->getTimeConstant(which);
    if (OnChange) {
        OnChange(FComPort->getComport());
    }
}

// ---------------------------------------------------------------- port property

TComPortProperty::TComPortProperty(IRebuildRSS* port)
    : FComPort(port), FTimePortProperty(std::make_unique<TTimeConstantPortProperty>(port)) {}

// Settings() reads the session here, so a bound session must still exist while the property is
// destroyed.
TComPortProperty::~TComPortProperty() {
    if (FComPort != nullptr && OnWriteBack) {
        OnWriteBack(FComPort->getComport(), Settings());
    }
}

// Rebinds the timing property too; its cached values are not reloaded from the new session.
void TComPortProperty::SetPort(IRebuildRSS* port) {
    FComPort = port;
    FTimePortProperty->SetPort(port);
}

int TComPortProperty::Number() const {
    // An unbound property reports port 0.
    return FComPort ? FComPort->getComport() : 0;
}

void TComPortProperty::SetNumber(int value) {
    // Accepts port numbers 1..128; any other value, or no session, is ignored without an event.
    if (FComPort == nullptr || value < 1 || value > 128) {
        return;
    }
    FComPort->setComport(value);
    Changed();
}

void TComPortProperty::SetActive(bool value) {
    if (FComPort == nullptr) {
        return;
    }
    FComPort->setWork(value);
    // FActive is read back, so it reflects what the session accepted.
    FActive = FComPort->getWork();
    Changed();
}

void TComPortProperty::SetFastSearch(bool value) {
    if (FComPort != nullptr) {
        FComPort->SetFastSearch(value);
    }
    // The flag is kept even when unbound, and no change event is raised.
    FFastSearch = value;
}

void TComPortProperty::SetInterfacePI(int value) {
    // Only 0..2 is accepted. The value is stored here and returned by Settings(); it is not passed
    // to the session.
    if (value < 0 || value > 2) {
        return;
    }
    FInterfacePI = static_cast<TInterfacePI>(value);
    Changed();
}

void TComPortProperty::SetLoopInterface(TLoopInterface value) {
    // With loopNone or no session, FLoopInterface keeps its old value.
    if (FComPort == nullptr || value == loopNone) {
        return;
    }
    // Captured to tell a real mode change from a repeat of the same mode.
    const int before = FComPort->getLoopInterface();
    FComPort->setStopBits(FComPort->getStopBits());
    // Standard mode uses loop interface 1 at a fixed 9600 baud. The other mode uses 2, with the
    // stop bits and baud of FSettings, so those must be stored before this is called.
    if (value == loopStandart) {
        FComPort->setLoopInterface(1);
        FComPort->SetPortBaud(9600);
    } else {
        FComPort->setLoopInterface(2);
        FComPort->setStopBits(FSettings.StopBits);
        FComPort->setPKUAccess(3);
        FComPort->setNoAcknowledge(FComPort->GetNoAcknowledge());
        FComPort->SetPortBaud(FSettings.PortBaud);
    }
    FLoopInterface = value;
    // The devices and the console are reset only when the session's loop mode actually changed.
    if (before != FComPort->getLoopInterface()) {
        // Devices found on the line directly are not reachable in the other mode, and
        // consoles found earlier must be contacted afresh.
        for (int a = 1; a <= 127; ++a) {
            // Addresses 1..127 that hold a device are flagged through setPostLostDevice.
            if (FComPort->getDevices(a) != DEV_NONE) {
                FComPort->setPostLostDevice(a, true);
            }
        }
        // The console is cleared only when mode 2 is entered and the port is a TRSSession.
        if (FComPort->getLoopInterface() == 2) {
            if (auto* session = dynamic_cast<TRSSession*>(FComPort)) {
                session->Console().Clear();
            }
        }
        if (FComPort->getWork()) {
            // The port's speed and mode changed: it runs on with the new settings.
            FComPort->ReopenPort();
        }
    }
    // Raised even when the mode did not change.
    Changed();
}

void TComPortProperty::SetCodeSession(bool value) {
    // Stored before the null check, so an unbound property still records and reports it.
    FCodeSession = value;
    if (FComPort == nullptr) {
        return;
    }
    FComPort->setCodeSession(value);
    // A key is assigned only when the code session is switched on.
    if (value) {
        FComPort->AssignCryptKey(0);
    }
    Changed();
}

TStateSearchDevices TComPortProperty::StateSearchLostDev() const {
    // Reports stNoneProgressSearchDevices when unbound.
    return FComPort ? FComPort->AsRebuildRSS().GetStateSearchLostDev()
                    : stNoneProgressSearchDevices;
}

void TComPortProperty::ApplySettings(const TLineSettings& settings) {
    // Stored first: SetLoopInterface reads FSettings.StopBits and PortBaud in PKU mode, and
    // Settings() starts from this copy.
    FSettings = settings;
    if (FComPort == nullptr) {
        return;
    }
    const TLineSettings& s = FSettings;
    FComPort->AsRebuildRSS().SetTransportSettings(s.Transport);
    // Copied directly, skipping the range check and the event of SetInterfacePI.
    FInterfacePI = s.InterfacePI;
    // Any value other than loopPKU, loopNone included, becomes loopStandart, so SetLoopInterface
    // never ignores it. The 9600 baud of standard mode is later replaced by s.PortBaud.
    SetLoopInterface(s.LoopInterface == loopPKU ? loopPKU : loopStandart);

    // Each t.Set raises the timing property's OnChange (when set), not this property's.
    TTimeConstantPortProperty& t = *FTimePortProperty;
    t.Set(tcCmdIntervalTimeout, s.CmdIntervalTimeout);
    // Non-positive values fall back to a default: a CmdTimeoutConstant of 0 becomes 600, and a
    // TimeoutConstant of -5 becomes 30.
    t.Set(tcCmdTimeoutConstant, s.CmdTimeoutConstant <= 0 ? 600 : s.CmdTimeoutConstant);
    t.Set(tcCmdTimeoutMultiplier, s.CmdTimeoutMultiplier);
    t.Set(tcIntervalTimeout, s.IntervalTimeout);
    t.Set(tcTimeoutConstant, s.TimeoutConstant <= 0 ? 30 : s.TimeoutConstant);
    t.Set(tcTimeoutMultiplier, s.TimeoutMultiplier);
    t.Set(tcTailInUs, s.TailInUs);
    // The start time-out is at least 4: a value of 2 becomes 4.
    t.Set(tcStartTimeout, std::max(4, s.StartTimeout));
    FComPort->setNoTime(s.NoTime);
    FComPort->setStopBits(s.StopBits);
    t.Set(tcConfirmationConstant, s.ConfirmationTimeOut);
    t.Set(tcPauseFromSession, s.PauseFromSession);
    // A non-positive TotalWriteConstant becomes 100 and a non-positive CmdTotalWriteConstant
    // becomes 1000.
    t.Set(tcTotalWriteConstant, s.TotalWriteConstant <= 0 ? 100 : s.TotalWriteConstant);
    t.Set(tcCmdTotalWriteConstant, s.CmdTotalWriteConstant <= 0 ? 1000 : s.CmdTotalWriteConstant);
    t.Set(tcPauseTotalCommand, s.PauseTotalCommand);
    FComPort->SetPortBaud(s.PortBaud);
    // The RSS speed follows the baud the session took, not the one requested.
    FComPort->setSpeedRSS(FComPort->getPortBaud());
    FComPort->setSecIsSilence(s.SecLostDevice);
    FComPort->setIsOneWriteFile(s.IsOneWriteFile);
    FComPort->setfSearchLostDevices(s.SearchLostDevices);
    FComPort->setLogCommand(s.LogCommand);
    FComPort->setLogLoop(s.LogLoop);
    FComPort->setNoTranslateWalk(s.NotTranslateAccess);
    // Set directly: unlike SetCodeSession, no key is assigned and no event is raised.
    FCodeSession = s.CodeSession;
    FComPort->setCodeSession(FCodeSession);
    // Optional value: when absent the session keeps its own. When present it is at least 2, so 1
    // becomes 2.
    if (s.OldTimeMin) {
        FComPort->setOldTimeMin(std::max(2, *s.OldTimeMin));
    }
}

TLineSettings TComPortProperty::Settings() const {
    TLineSettings s = FSettings;
    if (FComPort == nullptr) {
        return s;
    }
    s.InterfacePI = FInterfacePI;
    s.CodeSession = FCodeSession;
    // Timing values come from the session itself, not from the timing property's cache.
    s.CmdIntervalTimeout = FComPort->getTimeConstant(tcCmdIntervalTimeout);
    s.CmdTimeoutConstant = FComPort->getTimeConstant(tcCmdTimeoutConstant);
    s.CmdTimeoutMultiplier = FComPort->getTimeConstant(tcCmdTimeoutMultiplier);
    s.IntervalTimeout = FComPort->getTimeConstant(tcIntervalTimeout);
    s.TimeoutConstant = FComPort->getTimeConstant(tcTimeoutConstant);
    s.TimeoutMultiplier = FComPort->getTimeConstant(tcTimeoutMultiplier);
    s.TailInUs = FComPort->getTimeConstant(tcTailInUs);
    s.StartTimeout = FComPort->getTimeConstant(tcStartTimeout);
    s.ConfirmationTimeOut = FComPort->getTimeConstant(tcConfirmationConstant);
    s.PauseFromSession = FComPort->getTimeConstant(tcPauseFromSession);
    s.TotalWriteConstant = FComPort->getTimeConstant(tcTotalWriteConstant);
    s.CmdTotalWriteConstant = FComPort->getTimeConstant(tcCmdTotalWriteConstant);
    s.PauseTotalCommand = FComPort->getTimeConstant(tcPauseTotalCommand);
    s.SecLostDevice = FComPort->getSecIsSilence();
    return s;
}

void TComPortProperty::ClosePort() {
    if (FComPort != nullptr) {
        // Stops the port without raising OnChange.
        FComPort->setWork(false);
        FActive = false;
    }
}

bool TComPortProperty::CountRecodeTime(int ms) {
    // Example: at 120 minutes the threshold is 7,200,000 ms, so with 1000 ms ticks the 7200th call
    // returns true.
    NowTimeCodeSession += ms;
    if (NowTimeCodeSession < FMinTimeRecodeSession * 60000) {
        return false;
    }
    // Any overshoot past the threshold is discarded, not carried into the next period.
    NowTimeCodeSession = 0;
    return true;
}

void TComPortProperty::Changed() {
    // The single path through which the setters report a change.
    if (OnChange && FComPort != nullptr) {
        OnChange(FComPort->getComport());
    }
}

// ---------------------------------------------------------------- collection

TComPortProperty* TCollectComPorts::Add(IRebuildRSS* port) {
    auto property = std::make_unique<TComPortProperty>(port);
    // The index is the size before the push, which is the property's position after it.
    property->SetPropIndex(static_cast<int>(collPorts.size()));
    // The port runs on the defaults until its owner gives it the user's values.
    property->ApplySettings(TLineSettings{});
    // Notified only after the property is in the list.
    collPorts.push_back(std::move(property));
    if (FNotifyUpdateEvent) {
        FNotifyUpdateEvent();
    }
    return collPorts.back().get();
}

void TCollectComPorts::Delete(int index) {
    if (index < 0 || index >= Count()) {
        return;
    }
    // Notified before the erase, so a handler still finds the property that is being removed.
    if (FNotifyUpdateEvent) {
        FNotifyUpdateEvent();
    }
    collPorts.erase(collPorts.begin() + index);
    // The remaining properties are renumbered so that each PropIndex matches its position again.
    for (int i = 0; i < Count(); ++i) {
        collPorts[static_cast<std::size_t>(i)]->SetPropIndex(i);
    }
}

void TCollectComPorts::DeletePort(int portNumber) {
    for (int i = 0; i < Count(); ++i) {
        // Only the first match is removed. Unbound properties report 0, so DeletePort(0) removes
        // the first unbound one.
        if (collPorts[static_cast<std::size_t>(i)]->Number() == portNumber) {
            Delete(i);
            return;
        }
    }
}

TComPortProperty* TCollectComPorts::GetComPortProperty(int portNumber) const {
    for (const auto& p : collPorts) {
        // Unbound properties are skipped so that port 0 never matches them.
        if (p->Port() != nullptr && p->Number() == portNumber) {
            return p.get();
        }
    }
    return nullptr;
}

TComPortProperty* TCollectComPorts::GetItem(int index) const {
    // Out-of-range indices give nullptr.
    return index >= 0 && index < Count() ? collPorts[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

int TCollectComPorts::GetMax() const {
    // An empty collection, or one with only unbound properties, gives 0.
    int max = 0;
    for (const auto& p : collPorts) {
        max = std::max(max, p->Number());
    }
    return max;
}

void TCollectComPorts::Clear() {
    // No notification here; destroying each property calls its OnWriteBack.
    collPorts.clear();
}
