// The worker of a line session: the pass over the schedule, the reopen loop of a failed
// port and the reserve-channel check. Idle, the worker sleeps on the session's condition
// variable, so it wakes at once when the work is switched on; its pauses between frames
// sleep on the stop signal, which ends them at once when the session stops.

#include "line/rssess.h"

#include <cstdio>
#include <pthread.h>
#include <sys/prctl.h>

namespace {
constexpr int FirstPassRepeats = 11;
constexpr int SlotsPerBackgroundProbe = 636;
constexpr int PassPauseMs = 20;
constexpr int ReopenPauseMs = 10;
constexpr int ReopenAttemptsBeforeLoss = 20;
} // namespace

bool TRSSession::Pause(int ms) {
    if (ms <= 0) {
        return !Stopping();
    }
    return PauseUs(static_cast<long long>(ms) * 1000);
}

bool TRSSession::PauseUs(long long us) {
    return PauseUntil(std::chrono::steady_clock::now() + std::chrono::microseconds(us));
}

bool TRSSession::PauseUntil(std::chrono::steady_clock::time_point deadline) {
    if (std::chrono::steady_clock::now() >= deadline) {
        return !Stopping();
    }
    return !Stopping() && FStopSignal.SleepUntil(deadline) && !Stopping();
}

void TRSSession::WaitForWork() {
    std::unique_lock lock(FWakeMutex);
    FWakeCv.wait(lock, [&] { return Stopping() || fWork.load() || FClosePortRequest.load(); });
}

void TRSSession::ThreadMain() {
    // Named so that a worker left behind can be told apart from other threads.
    ::pthread_setname_np(::pthread_self(), ("rssess" + std::to_string(getComPort())).c_str());
    // The pauses between frames are a few milliseconds: let them end within microseconds of
    // their deadline rather than the default 50 us late.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (FFastSearch.load()) {
        Notify(TFastSearchNotice{static_cast<std::uint8_t>(LastSearchDev.load())});
    }
    while (!Stopping()) {
        try {
            if (FClosePortRequest.exchange(false)) {
                std::lock_guard send(FSendLock);
                ClosePortFile();
                Log("1))))))");
            }
            if (FReopenRequest.exchange(false)) {
                // A failed open leaves the port unusable: the reopen loop below takes over.
                std::lock_guard send(FSendLock);
                ClosePortFile();
                if (fWork.load()) {
                    InitPort();
                }
            }
            if (!fWork.load()) {
                WaitForWork();
                continue;
            }
            ReopenLoop();
            if (!WorkOn() || PortUnusable()) {
                continue;
            }
            if (LoopInterface.load() == 2) {
                // Console mode runs its own queue; line commands cannot reach a console's line.
                FConsole->RunPass();
                std::this_thread::yield();
                Pause(PassPauseMs);
                continue;
            }
            if (LoopInterface.load() == 1) {
                RunPass(FFirstPass.exchange(false));
            }
            std::this_thread::yield();
            Pause(PassPauseMs);
            ExecuteQueue();
            ReserveChannelCheck();
        } catch (const std::exception& e) {
            Log(Stamp() + ":" + e.what());
            Pause(ReopenPauseMs);
        }
    }
}

void TRSSession::RunPass(bool first) {
    const int repeats = first ? FirstPassRepeats : 1;
    for (int r = 0; r < repeats && WorkOn(); ++r) {
        int count;
        {
            std::lock_guard lock(PostCritSect);
            count = MainSequenceCount;
        }
        for (int i = 0; i < count && WorkOn(); ++i) {
            if (PortUnusable()) {
                return; // the reopen loop takes over
            }
            LoopProc();
            ExecuteQueue();
            if (!FPSearchLostDevices.load() || !WorkOn()) {
                continue;
            }
            if (FFastSearch.load()) {
                SearchLostDevice();
            } else if (++FSlotsSinceProbe >= SlotsPerBackgroundProbe) {
                FSlotsSinceProbe = 0;
                SearchLostDevice();
            }
        }
    }
    if (FPSearchLostDevices.load() && WorkOn()) {
        SearchLostDevice();
    }
}

void TRSSession::ReopenLoop() {
    while (WorkOn() && PortUnusable()) {
        if (!Pause(ReopenPauseMs) || !fWork.load()) {
            return;
        }
        {
            char text[64];
            std::snprintf(text, sizeof text, "ошибка порта:%d", PortError());
            Log(Stamp() + ":" + text);
        }
        {
            std::lock_guard lock(FCountersLock);
            ++FCounters.StatReInit;
        }
        bool opened;
        {
            std::lock_guard send(FSendLock);
            opened = InitPort();
        }
        if (opened) {
            FReopenFailures = 0;
            return;
        }
        if (++FReopenFailures >= ReopenAttemptsBeforeLoss) {
            FReopenFailures = 0;
            LostAllDevices();
        }
    }
}

// The port stays dead: every known device that is not reported lost yet is reported lost
// now (the poll, which would otherwise declare it lost, cannot run without a port). Each
// device is reported once per outage; it is found again when it answers after the port
// came back.
void TRSSession::LostAllDevices() {
    std::vector<std::uint8_t> lost;
    {
        std::lock_guard lock(PostCritSect);
        for (int a = 1; a <= 127; ++a) {
            const std::uint8_t w = FTable.Devices[a];
            if (w == DEV_NONE || FTable.IsLost(a)) {
                continue;
            }
            FTable.Devices[a] = DEV_SILENT;
            FTable.PostLostDevice.set(static_cast<std::size_t>(a));
            FTable.ClearStatistic(a);
            FKeys.Clear(static_cast<std::uint8_t>(a));
            lost.push_back(static_cast<std::uint8_t>(a));
        }
    }
    Rebuild();
    for (std::uint8_t a : lost) {
        if (!WorkOn()) {
            return;
        }
        Notify(TDeviceLostNotice{a});
    }
}

// ---------------------------------------------------------------- reserve channel

void TRSSession::ReportChannel(int code) {
    const int channel = (code == CH_MAIN || code == CH_MAIN_LEFT) ? 0 : 1;
    if (FLastChannelCode[channel] == code) {
        return;
    }
    FLastChannelCode[channel] = code;
    Notify(TChannelNotice{.Port = getComPort(), .Code = code});
}

bool TRSSession::CheckAliveLine() {
    int first = 0;
    {
        std::lock_guard lock(PostCritSect);
        for (int a = 1; a <= 127 && first == 0; ++a) {
            if (FTable.Devices[a] != DEV_NONE) {
                first = a;
            }
        }
    }
    if (first == 0) {
        SearchLostDevice();
        std::lock_guard lock(PostCritSect);
        for (int a = 1; a <= 127; ++a) {
            if (FTable.Devices[a] != DEV_NONE && !FTable.IsLost(a)) {
                return true;
            }
        }
        return false;
    }
    auto result = Exchange(LineFrames::PollRequest(static_cast<std::uint8_t>(first)), false, 0,
                           false, LineFrames::RandomKeyByte());
    return !result.Answer.IsEmpty();
}

void TRSSession::ReserveChannelCheck() {
    if (FReservComPort.load() == 0 || !WorkOn()) {
        return;
    }
    bool anyKnown = false;
    bool allLost = true;
    {
        std::lock_guard lock(PostCritSect);
        for (int a = 1; a <= 127; ++a) {
            if (FTable.Devices[a] != DEV_NONE) {
                anyKnown = true;
                allLost = allLost && FTable.IsLost(a);
            }
        }
    }
    const bool deadHere = anyKnown && allLost;
    if (!deadHere) {
        return;
    }
    // Try the other channel; stay there when a device answers on it.
    const bool toReserve = !FReservMode.load();
    {
        std::lock_guard send(FSendLock);
        ClosePortFile();
        FReservMode = toReserve;
        InitPort();
    }
    if (toReserve) {
        ReportChannel(CH_MAIN_LEFT);
    }
    const bool alive = !PortUnusable() && CheckAliveLine();
    if (toReserve) {
        ReportChannel(alive ? CH_RESERVE_ALIVE : CH_RESERVE_DEAD);
    } else if (alive) {
        ReportChannel(CH_MAIN);
    } else {
        // The main channel is still dead: back to the reserve one.
        std::lock_guard send(FSendLock);
        ClosePortFile();
        FReservMode = true;
        InitPort();
    }
}
