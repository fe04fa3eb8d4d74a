#include "line/MRSS.h"

#include "line/EventTime.h"

#include <QTimer>

namespace {
constexpr int TimerIntervalMs = 1000;
constexpr int SpeedDropPoints = 11;
constexpr int SpeedLowPercent = 20;
} // namespace

TMRSS::TMRSS() {
    for (auto& options : FOptionsComPort) {
        options = std::make_unique<TComPortProperty>(nullptr);
    }
    SetCountCollectPorts(DefaultPortCount);
    TimerWin = std::make_unique<QTimer>();
    TimerWin->setInterval(TimerIntervalMs);
    QObject::connect(TimerWin.get(), &QTimer::timeout, [this] { OnTimer(TimerIntervalMs); });
    TimerWin->start();
}

TMRSS::~TMRSS() {
    TimerWin.reset();
    std::lock_guard lock(GlobalSection);
    while (!FPorts.empty()) {
        RemovePortAt(FPorts.size() - 1);
    }
    FDoomed.clear();
}

// ---------------------------------------------------------------- ports

TMRSS::TPort* TMRSS::FindPort(int number) {
    for (auto& p : FPorts) {
        if (p.Session->getComport() == number) {
            return &p;
        }
    }
    return nullptr;
}

const TMRSS::TPort* TMRSS::FindPort(int number) const {
    return const_cast<TMRSS*>(this)->FindPort(number);
}

TRebuildRss* TMRSS::Session(int number) const {
    std::lock_guard lock(GlobalSection);
    const TPort* p = FindPort(number);
    return p ? p->Session.get() : nullptr;
}

int TMRSS::CountPorts() const {
    std::lock_guard lock(GlobalSection);
    return static_cast<int>(FPorts.size());
}

TComPortProperty* TMRSS::AddPort(int number) {
    std::lock_guard lock(GlobalSection);
    if (FindPort(number) == nullptr) {
        CreatePort(number);
    }
    return FCollComports.GetComPortProperty(number);
}

void TMRSS::CreatePort(int number) {
    TPort port;
    port.Form = std::make_unique<TRSSFORM>();
    port.Session = std::make_unique<TRebuildRss>(port.Form.get());
    TRSSFORM* form = port.Form.get();
    form->SetReceiver([this](TRSSFORM* sender, const TRSNotice& n) { Route(sender, n); });
    port.Session->setComport(number);
    port.Session->setWork(false);
    Connect(*port.Session);
    TRebuildRss* session = port.Session.get();
    FPorts.push_back(std::move(port));
    FCollComports.Add(session);
    if (number >= 1 && number <= DefaultPortCount) {
        FOptionsComPort[static_cast<std::size_t>(number - 1)]->SetPort(session);
    }
    StampSynchr(number);
}

void TMRSS::DeletePort(int number) {
    std::lock_guard lock(GlobalSection);
    for (std::size_t i = 0; i < FPorts.size(); ++i) {
        if (FPorts[i].Session->getComport() == number) {
            RemovePortAt(i);
            StampSynchr(number);
            return;
        }
    }
}

void TMRSS::RemovePortAt(std::size_t index) {
    TPort port = std::move(FPorts[index]);
    FPorts.erase(FPorts.begin() + static_cast<std::ptrdiff_t>(index));
    const int number = port.Session->getComport();
    // The worker ends first: it never posts to a form that is gone.
    port.Session->Stop();
    port.Session->SetSendHandle(nullptr);
    if (number >= 1 && number <= DefaultPortCount) {
        FOptionsComPort[static_cast<std::size_t>(number - 1)]->SetPort(nullptr);
    }
    FCollComports.DeletePort(number);
    if (FDispatchDepth > 0) {
        FDoomed.push_back(std::move(port)); // freed once the running notification returns
    }
}

void TMRSS::SetCountCollectPorts(int n) {
    std::lock_guard lock(GlobalSection);
    n = std::max(n, DefaultPortCount);
    while (!FPorts.empty()) {
        RemovePortAt(FPorts.size() - 1);
    }
    for (int number = 1; number <= n; ++number) {
        CreatePort(number);
    }
}

TComPortProperty* TMRSS::GetOptionsComPortsFromNumber(int number) const {
    std::lock_guard lock(GlobalSection);
    return FCollComports.GetComPortProperty(number);
}

TComPortProperty* TMRSS::OptionsComPort(int n) const {
    return n >= 1 && n <= DefaultPortCount ? FOptionsComPort[static_cast<std::size_t>(n - 1)].get()
                                           : nullptr;
}

void TMRSS::StampSynchr(int port) {
    aOldTimeSynchr[port].fill(Now());
}

TDateTime TMRSS::OldTimeSynchr(int port, int addr) const {
    std::lock_guard lock(GlobalSection);
    auto it = aOldTimeSynchr.find(port);
    return it != aOldTimeSynchr.end() && addr >= 0 && addr <= 128
               ? it->second[static_cast<std::size_t>(addr)]
               : 0;
}

// ---------------------------------------------------------------- routing and forwarding

void TMRSS::Route(TRSSFORM* form, const TRSNotice& notice) {
    TRebuildRss* session = nullptr;
    {
        std::lock_guard lock(GlobalSection);
        for (auto& p : FPorts) {
            if (p.Form.get() == form) {
                session = p.Session.get();
            }
        }
        if (session == nullptr) {
            return;
        }
        ++FDispatchDepth;
    }
    try {
        session->EventRSS(notice);
    } catch (...) {
        // A data source that raises does not disturb the line.
    }
    std::lock_guard lock(GlobalSection);
    if (--FDispatchDepth == 0) {
        FlushDoomed();
    }
}

void TMRSS::FlushDoomed() {
    if (FDoomed.empty()) {
        return;
    }
    // The forms may still be on the call stack of the queue drain: free them later.
    for (auto& p : FDoomed) {
        p.Session.reset();
        p.Form.release()->deleteLater();
    }
    FDoomed.clear();
}

void TMRSS::Connect(TRebuildRss& session) {
    session.FOnNewDevice = [this](TRebuildRss& rs, std::uint8_t addr) {
        if (OnMNewDevice) {
            OnMNewDevice(
                &rs, static_cast<std::uint8_t>(rs.getComport()), addr, rs.GetDeviceTypes(addr),
                static_cast<std::int32_t>(rs.GetDeviceVersions(addr)), SenderLine, nullptr, 0);
        }
    };
    session.FOnLostDevice = [this](TRebuildRss& rs, std::uint8_t addr) {
        if (OnMLostDevice) {
            OnMLostDevice(&rs, static_cast<std::uint8_t>(rs.getComport()), addr, SenderLine,
                          nullptr, 0);
        }
    };
    session.FOnFalseDevice = [this](TRebuildRss& rs, std::uint8_t addr) {
        rs.RunRebuild();
        if (OnMFalseDevice) {
            OnMFalseDevice(&rs, static_cast<std::uint8_t>(rs.getComport()), addr);
        }
    };
    session.FOnNewEvent = [this](TRebuildRss& rs, const TStringBytes& frame) {
        DeliverEvent(rs, frame);
    };
    session.FOnAnswer = [this](TRebuildRss& rs, std::uintptr_t postHandle, std::int32_t fast,
                               std::int32_t guid, std::int64_t fullAddress, const TMessage& m) {
        (void)guid;
        if (OnMAsynchAnswer) {
            OnMAsynchAnswer(&rs, static_cast<std::uint8_t>(rs.getComport()), postHandle, fast, 0,
                            fullAddress, m);
        }
    };
    session.FOnFastSearchProgress = [this](TRebuildRss& rs, std::uint8_t addr) {
        if (FOnFastSearchEvent) {
            FOnFastSearchEvent(&rs, addr);
        }
    };
    ConnectConsole(session);
}

void TMRSS::DeliverEvent(TRebuildRss& rs, const TStringBytes& frame) {
    if (frame.Size() < MinEventFrameSize) {
        return;
    }
    const TDateTime now = Now();
    const TDateTime time = EventTimeOf(frame, now);
    const int code = frame[3];
    const std::uint8_t addr = frame[1];
    if ((code == 4 || code == 12) && frame[4] == 203) {
        rs.AssignTime(addr); // the device asks for the time
    }
    const int port = rs.getComport();
    {
        std::lock_guard lock(GlobalSection);
        aOldTimeSynchr[port][addr & 0x7F] = now;
    }
    if (OnMNewEvent) {
        OnMNewEvent(&rs, static_cast<std::uint8_t>(port), time, frame, SenderLine, nullptr);
    }
}

// ---------------------------------------------------------------- one-second timer

void TMRSS::OnTimer(int intervalMs) {
    std::lock_guard lock(GlobalSection);
    for (auto& p : FPorts) {
        const std::uint64_t polls = p.Session->getPollCount();
        const std::uint64_t bad = p.Session->getBadPollCount();
        p.SpeedLoop = static_cast<int>(polls - p.LastPolls);
        p.BadSpeedLoop = static_cast<int>(bad - p.LastBad);
        p.LastPolls = polls;
        p.LastBad = bad;
        if (p.SpeedLoop > 0) {
            const int good = 100 * (p.SpeedLoop - p.BadSpeedLoop) / p.SpeedLoop;
            if ((p.LastGoodPercent - good >= SpeedDropPoints || good < SpeedLowPercent) &&
                FChangeSpeedLoops) {
                FChangeSpeedLoops(p.Session->getComport(), good);
            }
            p.LastGoodPercent = good;
        }
    }
    for (int i = 0; i < FCollComports.Count(); ++i) {
        TComPortProperty* property = FCollComports.GetItem(i);
        IRebuildRSS* rs = property->Port();
        if (rs == nullptr || !property->CountRecodeTime(intervalMs) || !rs->getWork()) {
            continue;
        }
        // Address 0: every device in direct mode, every console in console mode.
        rs->AssignTime(0);
        if (property->CodeSession()) {
            rs->AssignCryptKey(0);
        }
    }
}

int TMRSS::SpeedLoop(int number) const {
    std::lock_guard lock(GlobalSection);
    const TPort* p = FindPort(number);
    return p ? p->SpeedLoop : 0;
}

int TMRSS::BadSpeedLoop(int number) const {
    std::lock_guard lock(GlobalSection);
    const TPort* p = FindPort(number);
    return p ? p->BadSpeedLoop : 0;
}
