#include "line/ComPortProperty.h"

#include "common/Registry.h"
#include "line/RebuildRss.h"

#include <algorithm>
#include <cctype>

std::string PortRegistryKey(int port) {
    return "SOFTWARE\\KORDO\\VELTA\\RS\\PORT" + std::to_string(port);
}

namespace {
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

struct TManagedDefault {
    ETimeConstant Which;
    int Value;
};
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

// Values written back under the port's key when the property goes away.
struct TWriteBack {
    const char* Name;
    ETimeConstant Which;
};
constexpr TWriteBack WriteBackValues[] = {
    {"CmdIntervalTimeout", tcCmdIntervalTimeout},
    {"CmdTimeoutConstant", tcCmdTimeoutConstant},
    {"CmdTimeoutMultiplier", tcCmdTimeoutMultiplier},
    {"IntervalTimeout", tcIntervalTimeout},
    {"TimeoutConstant", tcTimeoutConstant},
    {"TimeoutMultiplier", tcTimeoutMultiplier},
    {"TailInUs", tcTailInUs},
    {"StartTimeout", tcStartTimeout},
    {"ConfirmationTimeOut", tcConfirmationConstant},
    {"TotalWriteConstant", tcTotalWriteConstant},
    {"CmdTotalWriteConstant", tcCmdTotalWriteConstant},
};
} // namespace

// ---------------------------------------------------------------- timing values

TTimeConstantPortProperty::TTimeConstantPortProperty(IRebuildRSS* port) : FComPort(port) {
    if (FComPort == nullptr) {
        return;
    }
    FComPort->setNotReloadParams(true);
    for (const auto& d : ManagedDefaults) {
        FComPort->setTimeConstant(d.Which, d.Value);
    }
    for (int i = 0; i <= tcPauseTotalCommand; ++i) {
        FValues[i] = FComPort->getTimeConstant(static_cast<ETimeConstant>(i));
    }
}

int TTimeConstantPortProperty::Get(ETimeConstant which) const {
    return FValues[which];
}

void TTimeConstantPortProperty::Set(ETimeConstant which, int value) {
    if (FComPort == nullptr) {
        FValues[which] = value;
        return;
    }
    FComPort->setTimeConstant(which, value);
    FValues[which] = FComPort->getTimeConstant(which);
    if (OnChange) {
        OnChange(FComPort->getComport());
    }
}

// ---------------------------------------------------------------- port property

TComPortProperty::TComPortProperty(IRebuildRSS* port)
    : FComPort(port), FTimePortProperty(std::make_unique<TTimeConstantPortProperty>(port)) {}

TComPortProperty::~TComPortProperty() {
    if (FComPort != nullptr) {
        WriteParamToReg();
    }
}

void TComPortProperty::SetPort(IRebuildRSS* port) {
    FComPort = port;
    FTimePortProperty->SetPort(port);
}

int TComPortProperty::Number() const {
    return FComPort ? FComPort->getComport() : 0;
}

void TComPortProperty::SetNumber(int value) {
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
    FActive = FComPort->getWork();
    Changed();
}

void TComPortProperty::SetFastSearch(bool value) {
    if (FComPort != nullptr) {
        FComPort->SetFastSearch(value);
    }
    FFastSearch = value;
}

void TComPortProperty::SetInterfacePI(int value) {
    if (value < 0 || value > 2) {
        return;
    }
    FInterfacePI = static_cast<TInterfacePI>(value);
    Changed();
}

void TComPortProperty::SetLoopInterface(TLoopInterface value) {
    if (FComPort == nullptr || value == loopNone) {
        return;
    }
    const int before = FComPort->getLoopInterface();
    const int port = FComPort->getComport();
    FComPort->setStopBits(FComPort->getStopBits());
    if (value == loopStandart) {
        FComPort->setLoopInterface(1);
        FComPort->SetPortBaud(9600);
    } else {
        TRegistryStore& reg = TRegistryStore::Default();
        FComPort->setLoopInterface(2);
        FComPort->setStopBits(reg.ReadInteger(PortRegistryKey(port), "StopBits", 0));
        FComPort->setPKUAccess(3);
        FComPort->setNoAcknowledge(FComPort->GetNoAcknowledge());
        FComPort->SetPortBaud(reg.ReadInteger(PortRegistryKey(port), "PortBaud", 9600));
    }
    FLoopInterface = value;
    if (before != FComPort->getLoopInterface()) {
        // Devices found on the line directly are not reachable in the other mode, and
        // consoles found earlier must be contacted afresh.
        for (int a = 1; a <= 127; ++a) {
            if (FComPort->getDevices(a) != DEV_NONE) {
                FComPort->setPostLostDevice(a, true);
            }
        }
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
    Changed();
}

void TComPortProperty::SetCodeSession(bool value) {
    FCodeSession = value;
    if (FComPort == nullptr) {
        return;
    }
    FComPort->setCodeSession(value);
    if (value) {
        FComPort->AssignCryptKey(0);
    }
    Changed();
}

TStateSearchDevices TComPortProperty::StateSearchLostDev() const {
    return FComPort ? FComPort->AsRebuildRSS().GetStateSearchLostDev()
                    : stNoneProgressSearchDevices;
}

void TComPortProperty::LoadParamFromReg() {
    if (FComPort == nullptr) {
        return;
    }
    TRegistryStore& reg = TRegistryStore::Default();
    const std::string key = PortRegistryKey(FComPort->getComport());
    reg.CreateKey(key);
    auto integer = [&](const char* name, int missing) {
        return reg.ReadInteger(key, name, missing);
    };
    auto present = [&](const char* name) { return reg.ValueExists(key, name); };

    const std::string pi = Upper(reg.ReadString(key, "PI", ""));
    FInterfacePI = pi == "KT50-ПИ"           ? pii7520
                   : pi == "END_TO_END_KT50" ? piKT50END_TO_END
                                             : piSTANDARTPI;
    const std::string loop = Upper(reg.ReadString(key, "LOOPINTERFACE", ""));
    SetLoopInterface(loop == "PKUINTERFACE1_0" ? loopPKU : loopStandart);

    TTimeConstantPortProperty& t = *FTimePortProperty;
    t.Set(tcCmdIntervalTimeout, integer("CmdIntervalTimeout", 0));
    const int cmdConst = integer("CmdTimeoutConstant", 600);
    t.Set(tcCmdTimeoutConstant, cmdConst <= 0 ? 600 : cmdConst);
    t.Set(tcCmdTimeoutMultiplier, integer("CmdTimeoutMultiplier", 0));
    t.Set(tcIntervalTimeout, integer("IntervalTimeout", 0));
    const int pollConst = integer("TimeoutConstant", 30);
    t.Set(tcTimeoutConstant, pollConst <= 0 ? 30 : pollConst);
    t.Set(tcTimeoutMultiplier, integer("TimeoutMultiplier", 0));
    t.Set(tcTailInUs, integer("TailInUs", 400));
    t.Set(tcStartTimeout, std::max(4, integer("StartTimeout", 4)));
    FComPort->setNoTime(present("NoTime"));
    FComPort->setStopBits(integer("StopBits", 0));
    t.Set(tcConfirmationConstant, integer("ConfirmationTimeOut", 2));
    t.Set(tcPauseFromSession, integer("PauseFromSession", 5));
    const int totalWrite = integer("TotalWriteConstant", 1000);
    t.Set(tcTotalWriteConstant, totalWrite <= 0 ? 100 : totalWrite);
    const int cmdWrite = integer("CmdTotalWriteConstant", 1000);
    t.Set(tcCmdTotalWriteConstant, cmdWrite <= 0 ? 1000 : cmdWrite);
    t.Set(tcPauseTotalCommand, integer("PauseTotalCommand", 0));
    FComPort->SetPortBaud(integer("PortBaud", 9600));
    FComPort->setSpeedRSS(FComPort->getPortBaud());
    FComPort->setSecIsSilence(integer("SecLostDevice", 0));
    FComPort->setIsOneWriteFile(integer("IsOneWriteFile", 0) != 0);
    FComPort->setfSearchLostDevices(integer("SearchLostDevices", 1) != 0);
    FComPort->setLogCommand(present("LogCommand"));
    FComPort->setLogLoop(present("LogLoop"));
    FComPort->setNoTranslateWalk(present("NotTranslateAccess"));
    FCodeSession = integer("CodeSession", 1) != 0;
    FComPort->setCodeSession(FCodeSession);
    if (auto v = reg.ReadInteger(key, "OldTimeMin")) {
        FComPort->setOldTimeMin(std::max(2, *v));
    }
}

void TComPortProperty::WriteParamToReg() {
    if (FComPort == nullptr) {
        return;
    }
    TRegistryStore& reg = TRegistryStore::Default();
    const std::string key = PortRegistryKey(FComPort->getComport());
    for (const auto& v : WriteBackValues) {
        reg.WriteInteger(key, v.Name, FComPort->getTimeConstant(v.Which));
    }
    reg.WriteInteger(key, "SecLostDevice", FComPort->getSecIsSilence());
}

void TComPortProperty::ClosePort() {
    if (FComPort != nullptr) {
        FComPort->setWork(false);
        FActive = false;
    }
}

bool TComPortProperty::CountRecodeTime(int ms) {
    NowTimeCodeSession += ms;
    if (NowTimeCodeSession < FMinTimeRecodeSession * 60000) {
        return false;
    }
    NowTimeCodeSession = 0;
    return true;
}

void TComPortProperty::Changed() {
    if (OnChange && FComPort != nullptr) {
        OnChange(FComPort->getComport());
    }
}

// ---------------------------------------------------------------- collection

TComPortProperty* TCollectComPorts::Add(IRebuildRSS* port) {
    auto property = std::make_unique<TComPortProperty>(port);
    property->SetPropIndex(static_cast<int>(collPorts.size()));
    property->LoadParamFromReg();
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
    if (FNotifyUpdateEvent) {
        FNotifyUpdateEvent();
    }
    collPorts.erase(collPorts.begin() + index);
    for (int i = 0; i < Count(); ++i) {
        collPorts[static_cast<std::size_t>(i)]->SetPropIndex(i);
    }
}

void TCollectComPorts::DeletePort(int portNumber) {
    for (int i = 0; i < Count(); ++i) {
        if (collPorts[static_cast<std::size_t>(i)]->Number() == portNumber) {
            Delete(i);
            return;
        }
    }
}

TComPortProperty* TCollectComPorts::GetComPortProperty(int portNumber) const {
    for (const auto& p : collPorts) {
        if (p->Port() != nullptr && p->Number() == portNumber) {
            return p.get();
        }
    }
    return nullptr;
}

TComPortProperty* TCollectComPorts::GetItem(int index) const {
    return index >= 0 && index < Count() ? collPorts[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

int TCollectComPorts::GetMax() const {
    int max = 0;
    for (const auto& p : collPorts) {
        max = std::max(max, p->Number());
    }
    return max;
}

void TCollectComPorts::Clear() {
    collPorts.clear();
}
