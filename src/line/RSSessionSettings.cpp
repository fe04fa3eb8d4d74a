#include "line/RSSessionSettings.h"

#include "common/Registry.h"

#include <algorithm>

namespace {
const char* const GlobalKey = "SOFTWARE\\KORDO\\VELTA\\RS";
} // namespace

TRSSessionSettings DefaultSessionSettings() {
    return TRSSessionSettings{};
}

bool LoadGlobalSessionSettings(TRSSessionSettings& s) {
    TRegistryStore& reg = TRegistryStore::Default();
    if (!reg.KeyExists(GlobalKey)) {
        return false;
    }
    auto integer = [&](const char* name, int missing) {
        return reg.ReadInteger(GlobalKey, name, missing);
    };
    auto present = [&](const char* name) { return reg.ValueExists(GlobalKey, name); };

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
    s.tmCONFIRMATION = std::max(2, integer("ConfirmationTimeOut", 2));
    s.SpeedRSS = integer("SpeedRSS", 9600);
    s.PauseFromSession = integer("PauseFromSession", 5);
    s.PauseTotalCommand = integer("PauseTotalCommand", 0);
    if (auto v = reg.ReadInteger(GlobalKey, "StartTimeout")) {
        s.StartTimeOut = *v < 5 ? 4 : *v;
    } else {
        s.StartTimeOut = 4;
        reg.WriteInteger(GlobalKey, "StartTimeout", 4);
    }
    if (auto v = reg.ReadInteger(GlobalKey, "TailInUS")) {
        s.TailinUS = *v;
    } else {
        s.TailinUS = 400;
        reg.WriteInteger(GlobalKey, "TailInUS", 400);
    }
    s.StopBits = integer("StopBits", 0);
    s.IsOneWriteFile = integer("IsOneWriteFile", 0) != 0;
    s.CheckTranslateCommand = integer("CmdChecked", 1);
    s.NoTranslateWalk = integer("NoTranslateWalk", 0) != 0;
    s.SmartPI = present("SmartPI");
    s.ALLPAUSE = present("AllPause");
    s.NoTime = present("NoTime");
    s.LogCommand = present("LogCommand");
    return true;
}
