// Device search and identification: the probes of free addresses (background and fast
// search), the identification of a device that answered, the foreground check of one
// address, and the search operations on request.

#include "line/rssess.h"

using namespace LineFrames;

namespace {
constexpr int IdentificationAttempts = 5;
constexpr std::uint8_t LastProbeAddress = 127;
} // namespace

void TRSSession::SetFastSearch(bool value) {
    if (value) {
        isFirstSeach = true;
        LastSearchDev = LastProbeAddress;
    } else if (FFastSearch.load()) {
        // The final progress message tells the caller the search is over.
        FFastSearch = false;
        Notify(TFastSearchNotice{static_cast<std::uint8_t>(LastSearchDev.load())});
    }
    FFastSearch = value;
}

bool TRSSession::IdentifyAddress(std::uint8_t addr, bool testAddressWeights) {
    if (GetDeviceType(addr) >= 256) {
        return false;
    }
    for (int attempt = 0; attempt < IdentificationAttempts && WorkOn(); ++attempt) {
        const TStringBytes answer = CommandSession(TypeQueryRequest(addr), true, 0);
        if (answer.IsEmpty()) {
            continue;
        }
        if (answer.Size() < MinAnswerSize) {
            Rebuild();
            return false;
        }
        TDeviceIdent ident;
        const int code = AnswerCode(answer);
        if (code == LC_TYPE_ANSWER) {
            ident = ParseTypeAnswer(answer);
        } else if (code == LC_ERROR_REPLY) {
            // The device refuses while it runs its firmware loader: ask the loader.
            const TStringBytes loader = CommandSession(LoaderQueryRequest(addr), true, 0);
            if (loader.Size() >= 5 && AnswerCode(loader) == LC_LOADER_ANSWER) {
                ident = ParseLoaderAnswer(loader);
            }
        }
        if (!ident.Valid) {
            continue;
        }
        {
            std::lock_guard lock(PostCritSect);
            FTable.Devices[addr] =
                testAddressWeights
                    ? TDeviceTable::TestAddressWeight(ident.Type, FTable.Devices[addr])
                    : TDeviceTable::IdentificationWeight(ident.Type);
            FTable.SetDeviceType(addr, ident.Type, std::chrono::steady_clock::now());
            FTable.DeviceVersions[addr] = ident.Version;
            FTable.DeviceInLoader[addr] = ident.InLoader;
            FTable.PostLostDevice.reset(addr);
            FTable.FirstLostDevice.reset(addr);
            FTable.NoAnswerCount[addr] = 0;
            FTable.ContractNoAnswer[addr] = 0;
        }
        Rebuild();
        return true;
    }
    return false;
}

void TRSSession::SearchLostDevice() {
    if (FStateSearchLostDev.load() == stActiveSearchDevices) {
        LastSearchDev = 1;
    }
    if (LastSearchDev.load() > 126) {
        FStateSearchLostDev = stFinishSearchDevices;
        if (isFirstSeach.load()) {
            isFirstSeach = false;
        } else if (FFastSearch.load()) {
            SetFastSearch(false);
        }
    }
    std::uint8_t addr = 0;
    {
        std::lock_guard lock(PostCritSect);
        for (int a = LastSearchDev.load(); a <= LastProbeAddress; ++a) {
            if (FTable.Devices[a] == DEV_NONE) {
                addr = static_cast<std::uint8_t>(a);
                break;
            }
        }
    }
    if (addr == 0) {
        LastSearchDev = 1;
        return;
    }
    const bool sweep = FFastSearch.load();
    if (sweep) {
        Notify(TFastSearchNotice{addr});
    }
    if (!WorkOn()) {
        return;
    }
    const TExchangeResult r = Exchange(PollRequest(addr), false, 0, false, RandomKeyByte());
    FStateSearchLostDev =
        (addr == LastProbeAddress && sweep) ? stFinishSearchDevices : stProgressSearchDevices;
    if (!WorkOn() && r.Answer.IsEmpty()) {
        return; // switched off during the wait: probe this address again later
    }
    if (r.Answer.Size() < MinAnswerSize) {
        std::lock_guard lock(PostCritSect);
        FTable.PostLostDevice.set(addr);
    } else if (IdentifyAddress(addr, false)) {
        ClearStatistic(addr);
        Notify(TDeviceFoundNotice{addr});
    }
    LastSearchDev = addr + 1 >= 128 ? 1 : addr + 1;
    if (r.IsEvent) {
        HandleEventAnswer(r.Answer);
    }
}

bool TRSSession::TestAddress(int addr, bool readLastEvent) {
    (void)readLastEvent;
    if (!TDeviceTable::ValidAddress(addr) || GetDeviceType(addr) > 256) {
        return false;
    }
    const bool wasWork = fWork.exchange(false);
    bool result = false;
    bool gotThrough = false;
    {
        // The worker stops at its next check; requests take turns on the port lock.
        bool open = !PortUnusable();
        if (!open) {
            std::lock_guard send(FSendLock);
            open = InitPort();
        }
        if (open) {
            const TExchangeResult r = Exchange(TypeQueryRequest(static_cast<std::uint8_t>(addr)),
                                               true, 0, true, RandomKeyByte());
            if (!r.Answer.IsEmpty()) {
                gotThrough = true;
                if (r.Answer.Size() > 5 && AnswerCode(r.Answer) == LC_TYPE_ANSWER) {
                    const TDeviceIdent ident = ParseTypeAnswer(r.Answer);
                    std::lock_guard lock(PostCritSect);
                    FTable.Devices[addr] =
                        TDeviceTable::TestAddressWeight(ident.Type, FTable.Devices[addr]);
                    FTable.SetDeviceType(addr, ident.Type, std::chrono::steady_clock::now());
                    FTable.DeviceVersions[addr] = ident.Version;
                    FTable.DeviceInLoader[addr] = false;
                    FTable.PostLostDevice.reset(static_cast<std::size_t>(addr));
                    FTable.FirstLostDevice.reset(static_cast<std::size_t>(addr));
                    result = true;
                }
            }
        }
    }
    if (gotThrough) {
        Rebuild();
    }
    if (wasWork) {
        fWork = true;
        Wake();
    }
    return result;
}

void TRSSession::SearchDevices(bool backGround, int addr) {
    const int from = addr != 0 ? addr : 1;
    const int to = addr != 0 ? addr : 127;
    if (!TDeviceTable::ValidAddress(from) || !TDeviceTable::ValidAddress(to)) {
        return;
    }
    if (backGround) {
        {
            std::lock_guard lock(PostCritSect);
            for (int a = from; a <= to; ++a) {
                FTable.PostLostDevice.set(static_cast<std::size_t>(a));
                FTable.Devices[a] = DEV_SEARCHING;
                FKeys.Clear(static_cast<std::uint8_t>(a));
                FTable.DeviceVersions[a] = VERSION_SEARCHING;
            }
        }
        Rebuild();
        return;
    }
    for (int a = from; a <= to; ++a) {
        {
            std::lock_guard lock(PostCritSect);
            FKeys.Clear(static_cast<std::uint8_t>(a));
            FTable.PostLostDevice.set(static_cast<std::size_t>(a));
        }
        TestAddress(a, false);
    }
}

void TRSSession::CancelSearchDevices() {
    {
        std::lock_guard lock(PostCritSect);
        for (int a = 1; a <= 127; ++a) {
            if (FTable.DeviceVersions[a] == VERSION_SEARCHING) {
                FTable.PostLostDevice.reset(static_cast<std::size_t>(a));
                FTable.Devices[a] = DEV_NONE;
                FKeys.Clear(static_cast<std::uint8_t>(a));
                FTable.DeviceVersions[a] = VERSION_CLEARED;
            }
        }
    }
    Rebuild();
}

void TRSSession::ClearLoopDevices(int addr) {
    if (LoopInterface.load() != 1) {
        FConsole->Clear(); // console mode: the console table
        return;
    }
    {
        std::lock_guard lock(PostCritSect);
        for (int a = 1; a <= 127; ++a) {
            if (addr != 0 && a != addr) {
                continue;
            }
            FTable.Devices[a] = DEV_NONE;
            FTable.DeviceVersions[a] = VERSION_CLEARED;
            FKeys.Clear(static_cast<std::uint8_t>(a));
        }
    }
    Rebuild();
}

// ---------------------------------------------------------------- keys and clocks

void TRSSession::AssignCryptKey(int addr) {
    if (!FCodeSession.load()) {
        return;
    }
    if (LoopInterface.load() != 1) {
        if (addr >= 0 && addr <= 127) {
            FConsole->OfferKeys(static_cast<std::uint8_t>(addr)); // per console
        }
        return;
    }
    std::vector<std::uint8_t> targets;
    {
        std::lock_guard lock(PostCritSect);
        for (int a = 1; a <= 127; ++a) {
            if ((addr != 0 && a != addr) || !FTable.IsPresent(a)) {
                continue;
            }
            // Old firmware of type 25 forgets its key: it is re-keyed every time.
            if (FTable.fDeviceTypes[a] == 25 && FTable.DeviceVersions[a] <= 105) {
                FKeys.Clear(static_cast<std::uint8_t>(a));
            }
            if (FKeys.Get(static_cast<std::uint8_t>(a)) == 0) {
                targets.push_back(static_cast<std::uint8_t>(a));
            }
        }
    }
    for (std::uint8_t a : targets) {
        QueueOwnCommand(SetKeyRequest(a, RandomSessionKey()), true);
    }
}

void TRSSession::AssignTime(int addr) {
    if (addr < 0 || addr > 127) {
        return;
    }
    if (LoopInterface.load() != 1) {
        FConsole->SetClock(static_cast<std::uint8_t>(addr)); // per console
        return;
    }
    QueueOwnCommand(SetTimeRequest(static_cast<std::uint8_t>(addr), TLineTime::Now()), true);
}
