#include "line/RebuildRss.h"

std::atomic<std::int32_t> TRebuildRss::FGenCounter{0};

namespace {
constexpr std::int32_t GenCounterLimit = 2147483646;
constexpr std::uint16_t TypeWithoutClock = 1;
} // namespace

TRebuildRss::TRebuildRss(TRSSFORM* sendHandle) : TRSSession(sendHandle) {
    Connect();
}

TRebuildRss::~TRebuildRss() {
    Stop();
}

std::int32_t TRebuildRss::IncGenCounter() {
    std::int32_t current = FGenCounter.load();
    std::int32_t next;
    do {
        next = current >= GenCounterLimit || current < 0 ? 1 : current + 1;
    } while (!FGenCounter.compare_exchange_weak(current, next));
    return next;
}

void TRebuildRss::SetGenCounterForTest(std::int32_t value) {
    FGenCounter = value;
}

void TRebuildRss::Connect() {
    fNewDevice = [this](TRSSession&, std::uint8_t addr) {
        if (FOnNewDevice) {
            FOnNewDevice(*this, addr);
        }
    };
    fLostDevice = [this](TRSSession&, std::uint8_t addr) {
        if (FOnLostDevice) {
            FOnLostDevice(*this, addr);
        }
    };
    fFalseDevice = [this](TRSSession&, std::uint8_t addr) {
        if (FOnFalseDevice) {
            FOnFalseDevice(*this, addr);
        }
    };
    fNewEventProc = [this](TRSSession&, const TStringBytes& frame) {
        if (FOnNewEvent) {
            FOnNewEvent(*this, frame);
        }
    };
    FRSAnswerAsyncCommand = [this](TRSSession&, std::uintptr_t postHandle, std::int32_t fast,
                                   std::int32_t guid, std::int64_t fullAddress,
                                   const TMessage& answer) {
        if (FOnAnswer) {
            FOnAnswer(*this, postHandle, fast, guid, fullAddress, answer);
        }
    };
    FOnFastSearch = [this](TRSSession&, std::uint8_t addr) {
        if (FOnFastSearchProgress) {
            FOnFastSearchProgress(*this, addr);
        }
    };
}

void TRebuildRss::OnDeviceFound(std::uint8_t addr) {
    if (GetLoopInterface() != 1) {
        return;
    }
    ClearKey(addr);
    if (GetCodeSession() && addr != 0) {
        TRSSession::AssignCryptKey(addr);
    }
    const std::uint8_t weight = TRSSession::getDevices(addr);
    if (GetDeviceType(addr) != TypeWithoutClock && !TRSSession::getPostLostDevice(addr) &&
        weight != DEV_NONE && weight != 129 && weight != DEV_SILENT) {
        TRSSession::AssignTime(addr);
    }
}

void TRebuildRss::OnDeviceLost(std::uint8_t addr) {
    ClearKey(addr);
}

void TRebuildRss::OnFalseDevice(std::uint8_t addr) {
    ClearKey(addr);
    TRSSession::setDevices(addr, DEV_SILENT);
}

std::int32_t TRebuildRss::mCommandRSS(void* sender, std::uintptr_t postHandle, std::uint32_t msg,
                                      const TStringBytes& command, std::int32_t fast,
                                      const TCommPackSender* pkuData, std::int64_t fullAddress,
                                      std::int32_t lParam, std::uint8_t countRequest, void* data) {
    (void)sender;
    if (pkuData != nullptr && pkuData->AddrPKU == 0) {
        return -1;
    }
    return CommandRSS(postHandle, msg, command, fast, pkuData, fullAddress, IncGenCounter(), lParam,
                      countRequest, data);
}

// ---------------------------------------------------------------- settings

void TRebuildRss::setSpeedRSS(int baud) {
    ChangeSettings([&](TRSSessionSettings& s) { s.SpeedRSS = baud; });
}
void TRebuildRss::setStopBits(int value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.StopBits = value; });
}
void TRebuildRss::setSecIsSilence(int value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.SecIsSilence = value; });
}
void TRebuildRss::setIsOneWriteFile(bool value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.IsOneWriteFile = value; });
}
void TRebuildRss::setLogCommand(bool value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.LogCommand = value; });
}
void TRebuildRss::setLogLoop(bool value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.LogLoop = value; });
}
void TRebuildRss::setOldTimeMin(int value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.OldTimeMin = value; });
}
void TRebuildRss::setNoTime(bool value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.NoTime = value; });
}
void TRebuildRss::setNoTranslateWalk(bool value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.NoTranslateWalk = value; });
}
void TRebuildRss::setSmartPI(bool value) {
    ChangeSettings([&](TRSSessionSettings& s) { s.SmartPI = value; });
}

namespace {
int* TimeField(TRSSessionSettings& s, ETimeConstant which) {
    switch (which) {
    case tcCmdIntervalTimeout:
        return &s.CmdIntervalTimeout;
    case tcCmdTimeoutConstant:
        return &s.CmdTimeoutConstant;
    case tcCmdTimeoutMultiplier:
        return &s.CmdTimeoutMultiplier;
    case tcIntervalTimeout:
        return &s.IntervalTimeout;
    case tcTimeoutConstant:
        return &s.TimeoutConstant;
    case tcTimeoutMultiplier:
        return &s.TimeoutMultiplier;
    case tcConfirmationConstant:
        return &s.tmCONFIRMATION;
    case tcTailInUs:
        return &s.TailinUS;
    case tcStartTimeout:
        return &s.StartTimeOut;
    case tcPauseFromSession:
        return &s.PauseFromSession;
    case tcTotalWriteConstant:
        return &s.TotalWriteConstant;
    case tcCmdTotalWriteConstant:
        return &s.CmdTotalWriteConstant;
    case tcPauseTotalCommand:
        return &s.PauseTotalCommand;
    }
    return nullptr;
}
} // namespace

int TRebuildRss::getTimeConstant(ETimeConstant which) const {
    TRSSessionSettings s = GetSettings();
    const int* field = TimeField(s, which);
    return field != nullptr ? *field : 0;
}

void TRebuildRss::setTimeConstant(ETimeConstant which, int value) {
    ChangeSettings([&](TRSSessionSettings& s) {
        if (int* field = TimeField(s, which)) {
            // The confirmation pause never goes below 2 ms.
            *field = which == tcConfirmationConstant && value < 2 ? 2 : value;
        }
    });
}
