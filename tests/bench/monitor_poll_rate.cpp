// Poll rate and CPU of one line session in direct mode against velta-sim on a
// pseudo-terminal (wire-time emulation, the set-up of bench_session_poll_rate), with and
// without a line monitor attached. The windows alternate on the same running session, so
// that drift of the machine's load falls on both alike. With the monitor, the main thread
// takes and decodes the frames every 50 ms, as zonari-cli monitor does; its CPU is shown
// apart. Last, the cost of the tap itself per frame, measured directly.
//
//   build/tests/bench/bench_monitor_poll_rate [seconds per window] [windows per case]

#include "VeltaSim.h"
#include "line/LineMonitor.h"
#include "line/RSSForm.h"
#include "line/RebuildRss.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <time.h>

namespace {

std::set<int> Tasks() {
    std::set<int> tids;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') {
                tids.insert(std::atoi(e->d_name));
            }
        }
        ::closedir(d);
    }
    return tids;
}

double ThreadCpuSeconds(int tid) {
    const clockid_t clock = (~static_cast<clockid_t>(tid) << 3) | 6; // per thread, scheduler
    timespec ts{};
    if (::clock_gettime(clock, &ts) != 0) {
        return 0;
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double OwnThreadCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Pump(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

struct TWindow {
    double Seconds = 0, Polls = 0, WorkerCpu = 0, MainCpu = 0, Frames = 0, Dropped = 0;
    void Add(const TWindow& w) {
        Seconds += w.Seconds;
        Polls += w.Polls;
        WorkerCpu += w.WorkerCpu;
        MainCpu += w.MainCpu;
        Frames += w.Frames;
        Dropped += w.Dropped;
    }
};

void RunCase(int baud, int devices, double seconds, int windows) {
    TSimScenario sc;
    sc.FName = "bench";
    sc.FLine.FBaud = baud;
    sc.FLine.FWireTime = true;
    for (int a = 1; a <= devices; ++a) {
        sc.FDevices.push_back(SimDevice(a, 4));
    }
    TVeltaSim sim(sc);
    std::string error;
    if (!sim.Start(&error)) {
        std::printf("simulator: %s\n", error.c_str());
        return;
    }
    TRSSFORM form;
    TRebuildRss session(&form);
    TLineTransportSettings transport;
    transport.DevicePath = sim.SlavePath();
    session.SetTransportSettings(transport);
    form.SetReceiver([&](TRSSFORM*, const TRSNotice& n) { session.EventRSS(n); });
    TRSSessionSettings s = session.GetSettings();
    s.TimeoutConstant = 30;
    s.PauseFromSession = 5;
    s.StartTimeOut = 4;
    s.SpeedRSS = baud;
    session.SetSettings(s);
    session.setComport(1);
    session.SetSearchLostDevices(false);
    session.SetCodeSession(false);
    for (int a = 1; a <= devices; ++a) {
        session.setDevices(a, 8);
        session.SetDeviceType(a, 4);
        session.setPostLostDevice(a, false);
    }
    const auto before = Tasks();
    session.setWork(true);
    Pump(std::chrono::milliseconds(300));
    int worker = 0;
    for (int tid : Tasks()) {
        if (!before.count(tid)) {
            worker = tid;
        }
    }

    TLineMonitor monitor;
    std::vector<TMonitorFrame> taken;
    std::size_t frames = 0;
    std::size_t badCrc = 0; // decoded by the main thread, as a listener would
    QTimer drain;
    drain.setInterval(50);
    auto drainNow = [&] {
        taken.clear();
        monitor.Take(taken);
        for (const TMonitorFrame& f : taken) {
            const TDecodedFrame d = DecodeFrame(f.View(), f.Dir, f.Mask);
            ++frames;
            badCrc += !d.CrcOk;
        }
    };
    QObject::connect(&drain, &QTimer::timeout, drainNow);

    auto window = [&](bool withMonitor) {
        if (withMonitor) {
            session.SetMonitor(&monitor);
            drain.start();
        }
        const std::size_t frames0 = frames;
        const auto dropped0 = monitor.Dropped();
        const auto polls0 = session.GetCounters().StatSes;
        const double cpu0 = ThreadCpuSeconds(worker);
        const double main0 = OwnThreadCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        Pump(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        TWindow w;
        w.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        w.Polls = static_cast<double>(session.GetCounters().StatSes - polls0);
        w.WorkerCpu = ThreadCpuSeconds(worker) - cpu0;
        w.MainCpu = OwnThreadCpuSeconds() - main0;
        if (withMonitor) {
            session.SetMonitor(nullptr);
            drain.stop();
            drainNow();
        }
        w.Frames = static_cast<double>(frames - frames0);
        w.Dropped = static_cast<double>(monitor.Dropped() - dropped0);
        return w;
    };

    TWindow off, on;
    for (int i = 0; i < windows; ++i) {
        off.Add(window(false));
        on.Add(window(true));
    }
    session.setWork(false);
    auto line = [&](const char* what, const TWindow& w) {
        std::printf("%6d baud %4d dev %-10s | %6.1f polls/s | worker CPU %.3f s per 1000 polls, "
                    "%.2f %% of a core | main thread %.2f %% | %.0f frames, %.0f dropped\n",
                    baud, devices, what, w.Polls / w.Seconds,
                    w.Polls > 0 ? w.WorkerCpu * 1000.0 / w.Polls : 0.0,
                    100.0 * w.WorkerCpu / w.Seconds, 100.0 * w.MainCpu / w.Seconds, w.Frames,
                    w.Dropped);
    };
    line("no monitor", off);
    line("monitor", on);
    if (badCrc > 0) {
        std::printf("                                   %zu frames with a bad checksum\n", badCrc);
    }
    std::fflush(stdout);
}

// The tap's own cost per request/answer pair, on this thread: with no monitor (a load of
// a null pointer) and with one (stamp, copy into the ring under its lock).
void TapCost() {
    TSessionKeys keys;
    const auto request = LineFrames::SealRequest(LineFrames::PollRequest(3), keys);
    const std::uint8_t answer[] = {0x03, 0x05, 0x02, 0x00, 0x00, 0x80};
    TPortDC dc;
    constexpr int Count = 100'000;
    std::atomic<TLineMonitor*> tap{nullptr};
    auto measure = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Count; ++i) {
            TapSent(tap, request, dc);
            TapReceived(tap, answer, request);
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                   .count() /
               Count;
    };
    const double none = measure();
    TLineMonitor monitor(2 * Count); // room for every frame: nothing is dropped
    tap = &monitor;
    const double with = measure();
    std::printf("tap per request/answer pair: %.1f ns without a monitor, %.1f ns with one "
                "(%llu dropped)\n",
                none, with, static_cast<unsigned long long>(monitor.Dropped()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int windows = argc > 2 ? std::atoi(argv[2]) : 3;
    TemporaryRegistryFile();
    for (int baud : {9600, 115200}) {
        for (int devices : {1, 16}) {
            RunCase(baud, devices, seconds, windows);
        }
    }
    TapCost();
    return 0;
}
