/*
 * Maps line and session settings to and from the registry store. Each port has its own key under
 * RSKey; ReadLineSettings fills every per-port value, with a default for each one that is missing,
 * and ReadTransport adds the transport, part of which comes from RSKey itself. WriteLineSettings
 * writes back a fixed subset, ReadGlobalSessionSettings reads the session values kept directly
 * under RSKey, and RegistryLineSettings binds the per-port read and write to one store as a
 * TLineSettingsSource.
 */
#include "local/LineSettingsStore.h"

#include "common/Registry.h"
#include "line/xmlrpc/XRVelta.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

// Example: port 2 gives RSKey followed by "\PORT2".
std::string PortRegistryKey(int port) {
    return std::string(LineSettingsStore::RSKey) + "\\PORT" + std::to_string(port);
}

namespace LineSettingsStore {

namespace {
std::string Upper(std::string text) {
    // The cast to unsigned char keeps toupper defined for bytes above 127; upper-casing lets the
    // registry texts match regardless of case.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
} // namespace

TObmenType ReadWorkType(const TRegistryStore& store, int port) {
    // An XML-RPC work type under RSKey applies to every port and wins over the port's own value;
    // anything unrecognised, a missing value included, falls back to the COM port.
    if (store.ReadString(RSKey, "WORKTYPE").value_or("") == "ObmenXMLRPC") {
        return ObmenXMLRPC;
    }
    if (store.ReadString(PortRegistryKey(port), "WORKTYPE").value_or("") == "ObmenEthernet") {
        return ObmenEthernet;
    }
    return ObmenComPort;
}

std::string ReadDevicePath(const TRegistryStore& store, int port) {
    return store.ReadString(PortRegistryKey(port), "DEVICE").value_or("");
}

TEthernetConfig ReadEthernetConfig(const TRegistryStore& store, int port) {
    TEthernetConfig config;
    const std::string key = PortRegistryKey(port);
    config.WaitTime = store.ReadInteger(key, "ETHWAITTIME");
    const std::string ipKey = key + "\\ETHERNETIP";
    std::vector<std::pair<std::string, std::string>> values;
    // Every value under the ETHERNETIP subkey is passed on as a name and text pair;
    // SelectConverterValues decides which of them become converters.
    for (const std::string& name : store.ValueNames(ipKey)) {
        values.emplace_back(name, store.ReadString(ipKey, name).value_or(""));
    }
    config.Converters = SelectConverterValues(values);
    return config;
}

TRemoteLineConfig ReadRemoteLine(const TRegistryStore& store, int port) {
    TRemoteLineConfig config;
    config.CoreHost = store.ReadString(RSKey, "XMLRPCHOST").value_or("");
    config.CorePort = store.ReadInteger(RSKey, "XMLRPCPORT").value_or(0);
    // A missing callback host keeps the default the config was built with, while missing ports
    // become 0.
    config.CallbackHost =
        store.ReadString(RSKey, "XMLRPCCALLBACKHOST").value_or(config.CallbackHost);
    config.CallbackPort = store.ReadInteger(RSKey, "XMLRPCCALLBACKPORT").value_or(0);
    config.MAC = store.ReadString(PortRegistryKey(port), "XMLRPCMAC").value_or("");
    return config;
}

TLineTransportSettings ReadTransport(const TRegistryStore& store, int port) {
    TLineTransportSettings t;
    t.WorkType = ReadWorkType(store, port);
    t.DevicePath = ReadDevicePath(store, port);
    t.Ethernet = ReadEthernetConfig(store, port);
    t.Remote = ReadRemoteLine(store, port);
    t.MakeRemote = MakeXRVelta;
    return t;
}

TLineSettings ReadLineSettings(TRegistryStore& store, int port) {
    const std::string key = PortRegistryKey(port);
    // The port key is created before the reads, so reading a port also leaves its key in the
    // store.
    store.CreateKey(key);
    auto integer = [&](const char* name, int missing) {
        return store.ReadInteger(key, name, missing);
    };
    auto present = [&](const char* name) { return store.ValueExists(key, name); };

    TLineSettings s;
    const std::string pi = Upper(store.ReadString(key, "PI", ""));
    // Any PI text that is not recognised, an empty one included, selects the standard PI.
    s.InterfacePI = pi == "KT50-ПИ"           ? pii7520
                    : pi == "END_TO_END_KT50" ? piKT50END_TO_END
                                              : piSTANDARTPI;
    const std::string loop = Upper(store.ReadString(key, "LOOPINTERFACE", ""));
    s.LoopInterface = loop == "PKUINTERFACE1_0" ? loopPKU : loopStandart;
    s.CmdIntervalTimeout = integer("CmdIntervalTimeout", 0);
    s.CmdTimeoutConstant = integer("CmdTimeoutConstant", 600);
    s.CmdTimeoutMultiplier = integer("CmdTimeoutMultiplier", 0);
    s.IntervalTimeout = integer("IntervalTimeout", 0);
    s.TimeoutConstant = integer("TimeoutConstant", 30);
    s.TimeoutMultiplier = integer("TimeoutMultiplier", 0);
    s.TailInUs = integer("TailInUs", 400);
    s.StartTimeout = integer("StartTimeout", 4);
    // Presence flags are true whenever the value exists, whatever it holds: "NoTime" stored as 0
    // still turns NoTime on.
    s.NoTime = present("NoTime");
    s.StopBits = integer("StopBits", 0);
    s.ConfirmationTimeOut = integer("ConfirmationTimeOut", 2);
    s.PauseFromSession = integer("PauseFromSession", 5);
    s.TotalWriteConstant = integer("TotalWriteConstant", 1000);
    s.CmdTotalWriteConstant = integer("CmdTotalWriteConstant", 1000);
    s.PauseTotalCommand = integer("PauseTotalCommand", 0);
    s.PortBaud = integer("PortBaud", 9600);
    s.SecLostDevice = integer("SecLostDevice", 0);
    // Integer flags are true for any non-zero value.
    s.IsOneWriteFile = integer("IsOneWriteFile", 0) != 0;
    s.SearchLostDevices = integer("SearchLostDevices", 1) != 0;
    s.LogCommand = present("LogCommand");
    s.LogLoop = present("LogLoop");
    s.NotTranslateAccess = present("NotTranslateAccess");
    s.CodeSession = integer("CodeSession", 1) != 0;
    // OldTimeMin is read with no default, unlike the values above.
    s.OldTimeMin = store.ReadInteger(key, "OldTimeMin");
    s.Transport = ReadTransport(store, port);
    return s;
}

void WriteLineSettings(TRegistryStore& store, int port, const TLineSettings& s) {
    const std::string key = PortRegistryKey(port);
    // Only these 12 timing integers are written; PI, loop interface, baud rate, flags and
    // transport are never written back, so changes to them are not stored.
    const std::pair<const char*, int> values[] = {
        {"CmdIntervalTimeout", s.CmdIntervalTimeout},
        {"CmdTimeoutConstant", s.CmdTimeoutConstant},
        {"CmdTimeoutMultiplier", s.CmdTimeoutMultiplier},
        {"IntervalTimeout", s.IntervalTimeout},
        {"TimeoutConstant", s.TimeoutConstant},
        {"TimeoutMultiplier", s.TimeoutMultiplier},
        {"TailInUs", s.TailInUs},
        {"StartTimeout", s.StartTimeout},
        {"ConfirmationTimeOut", s.ConfirmationTimeOut},
        {"TotalWriteConstant", s.TotalWriteConstant},
        {"CmdTotalWriteConstant", s.CmdTotalWriteConstant},
        {"SecLostDevice", s.SecLostDevice},
    };
    for (const auto& [name, value] : values) {
        store.WriteInteger(key, name, value);
    }
}

bool ReadGlobalSessionSettings(TRegistryStore& reg, TRSSessionSettings& s) {
    // Without RSKey the function returns false and `s` is left as it was.
    if (!reg.KeyExists(RSKey)) {
        return false;
    }
    auto integer = [&](const char* name, int missing) {
        return reg.ReadInteger(RSKey, name, missing);
    };
    auto present = [&](const char* name) { return reg.ValueExists(RSKey, name); };

    // The defaults differ from the per-port ones: TimeoutConstant falls back to 50 here and to 30
    // per port.
    s.IntervalTimeout = integer("IntervalTimeout", 0);
    s.TimeoutMultiplier = integer("TimeoutMultiplier", 0);
    s.TimeoutConstant = integer("TimeoutConstant", 50);
    s.CmdIntervalTimeout = integer("CmdIntervalTimeout", 0);
    s.CmdTimeoutMultiplier = integer("CmdTimeoutMultiplier", 0);
    s.CmdTimeoutConstant = integer("CmdTimeoutConstant", 600);
    s.TotalWriteConstant = integer("TotalWriteConstant", 1000);
    s.CmdTotalWriteConstant = integer("CmdTotalWriteConstant", 1000);
    s.DeviceTimeout = integer("DeviceTimeout", 15);
    s.ContractsNoAnswer = integer("ContractNoAnswer", 5);
    s.SecIsSilence = integer("SecLostDevice", 15);
    // The confirmation timeout is raised to at least 2: a stored 1 gives 2, a stored 5 stays 5.
    s.tmCONFIRMATION = std::max(2, integer("ConfirmationTimeOut", 2));
    s.SpeedRSS = integer("SpeedRSS", 9600);
    s.PauseFromSession = integer("PauseFromSession", 5);
    s.PauseTotalCommand = integer("PauseTotalCommand", 0);
    if (auto v = reg.ReadInteger(RSKey, "StartTimeout")) {
        // A stored value below 5 becomes 4: 3 gives 4 and 7 stays 7.
        s.StartTimeOut = *v < 5 ? 4 : *v;
    } else {
        s.StartTimeOut = 4;
        // A missing StartTimeout is written back as 4, so the read also changes the store;
        // TailInUS below is treated the same way.
        reg.WriteInteger(RSKey, "StartTimeout", 4);
    }
    if (auto v = reg.ReadInteger(RSKey, "TailInUS")) {
        s.TailinUS = *v;
    } else {
        s.TailinUS = 400;
        reg.WriteInteger(RSKey, "TailInUS", 400);
    }
    s.StopBits = integer("StopBits", 0);
    s.IsOneWriteFile = integer("IsOneWriteFile", 0) != 0;
    // CmdChecked is kept as a number, not reduced to a flag like the values around it.
    s.CheckTranslateCommand = integer("CmdChecked", 1);
    s.NoTranslateWalk = integer("NoTranslateWalk", 0) != 0;
    s.SmartPI = present("SmartPI");
    s.ALLPAUSE = present("AllPause");
    s.NoTime = present("NoTime");
    s.LogCommand = present("LogCommand");
    return true;
}

} // namespace LineSettingsStore

TLineSettingsSource RegistryLineSettings(TRegistryStore& store) {
    TLineSettingsSource source;
    // Both lambdas keep a reference to `store`, so the store must outlive the returned source.
    source.Read = [&store](int port) { return LineSettingsStore::ReadLineSettings(store, port); };
    source.WriteBack = [&store](int port, const TLineSettings& settings) {
        LineSettingsStore::WriteLineSettings(store, port, settings);
    };
    return source;
}
