// Poll rate of one line session in direct mode against velta-sim on a pseudo-terminal with
// wire-time emulation: polls per second against the theoretical maximum for the same
// settings, and the worker's CPU time per 1000 polls.
//
//   build/tests/bench/bench_session_poll_rate [seconds per case]

#include "VeltaSim.h"
#include "line/ComVelta.h"
#include "line/LineExchange.h"
#include "line/LineFrames.h"
#include "line/RSSForm.h"
#include "line/RebuildRss.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <time.h>
#include <unistd.h>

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

// CPU seconds one thread of this process has used, to the nanosecond: the kernel's
// per-thread CPU clock, addressed by the thread id. /proc's user and system times count in
// 10 ms ticks, too coarse for a thread that uses a few milliseconds per second.
double ThreadCpuSeconds(int tid) {
    const clockid_t clock = (~static_cast<clockid_t>(tid) << 3) | 6; // per thread, scheduler
    timespec ts{};
    if (::clock_gettime(clock, &ts) != 0) {
        return 0;
    }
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

// Average time of one bare poll exchange through the transport, without the engine.
double RawExchangeMs(TVeltaSim& sim, int baud) {
    TComVelta port(1, sim.SlavePath());
    TPortDC dc;
    LineExchange::TTimeoutSettings t;
    if (!LineExchange::OpenSerial(port, dc, static_cast<std::uint32_t>(baud), t)) {
        return 0;
    }
    TSessionKeys keys;
    const auto sealed = LineFrames::SealRequest(LineFrames::PollRequest(1), keys);
    LineExchange::TExchangeSettings es;
    LineExchange::TRawAnswer raw;
    constexpr int Count = 100;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Count; ++i) {
        LineExchange::Exchange(port, sealed.Wire, true, es, raw);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    port.ClosePortFileHandle();
    return ms / Count;
}

void RunCase(int baud, int devices, double seconds) {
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
    const double rawMs = RawExchangeMs(sim, baud);
    TRSSFORM form;
    TRebuildRss session(&form);
    TLineTransportSettings transport;
    transport.DevicePath = sim.SlavePath();
    session.SetTransportSettings(transport);
    form.SetReceiver([&](TRSSFORM*, const TRSNotice& n) { session.EventRSS(n); });
    // The settings a managed port runs with when its registry key holds no values.
    TRSSessionSettings s = session.GetSettings();
    s.TimeoutConstant = 30;
    s.PauseFromSession = 5;
    s.StartTimeOut = 4;
    s.SpeedRSS = baud;
    session.SetSettings(s);
    session.setComport(1);
    session.SetSearchLostDevices(false);
    session.SetCodeSession(false);
    const std::uint8_t weight = 8; // type 4 by identification
    for (int a = 1; a <= devices; ++a) {
        session.setDevices(a, weight);
        session.SetDeviceType(a, 4);
        session.setPostLostDevice(a, false);
    }
    const auto before = Tasks();
    session.setWork(true);
    Pump(std::chrono::milliseconds(300)); // the first pass settles
    int worker = 0;
    for (int tid : Tasks()) {
        if (!before.count(tid)) {
            worker = tid;
        }
    }
    const auto polls0 = session.GetCounters().StatSes;
    const auto bad0 = session.GetCounters().StatBadSes;
    const TSimCounters sim0 = sim.Counters();
    const double cpu0 = ThreadCpuSeconds(worker);
    const auto t0 = std::chrono::steady_clock::now();
    Pump(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto polls1 = session.GetCounters().StatSes;
    const auto polls = polls1 - polls0;
    const auto bad = session.GetCounters().StatBadSes - bad0;
    const TSimCounters sim1 = sim.Counters();
    const double cpu = ThreadCpuSeconds(worker) - cpu0;
    session.setWork(false);
    if (std::getenv("BENCH_DEBUG")) {
        std::printf("%s\n", sim1.ToText().c_str());
    }

    // The least time the same work can take with these settings: every byte that went over
    // the line both ways at 10 bits, the device's turnaround before each answer, the pause
    // before each request and the one after each answer, and the 20 ms pause after each
    // pass over the schedule (the pause after the pass's last answer falls within it). A
    // pass polls every slot (the device weights plus the search entry); the first pass
    // after the work is switched on runs the schedule 11 times.
    const double bytes = static_cast<double>(sim1.FBytesReceived - sim0.FBytesReceived +
                                             sim1.FBytesSent - sim0.FBytesSent);
    const double answers = static_cast<double>(sim1.FAnswers - sim0.FAnswers);
    const double wireMs = bytes * 10 * 1000.0 / baud;
    const double lineMs = wireMs + answers * (sc.FLine.FTurnaroundMs + s.StartTimeOut) +
                          static_cast<double>(polls) * s.PauseFromSession;
    const auto slotCount = static_cast<long long>(devices * weight + 1);
    constexpr long long FirstPassRepeats = 11;
    const long long passEnds = std::max(
        0LL, static_cast<long long>(polls1) / slotCount -
                 std::max(static_cast<long long>(polls0) / slotCount, FirstPassRepeats - 1));
    constexpr double PassPauseMs = 20;
    const double idealMs =
        lineMs + static_cast<double>(passEnds) * std::max(0.0, PassPauseMs - s.StartTimeOut);
    const double rate = static_cast<double>(polls) / elapsed;
    const double maxRate = idealMs > 0 ? static_cast<double>(polls) * 1000.0 / idealMs : 0;
    const double lineRate = lineMs > 0 ? static_cast<double>(polls) * 1000.0 / lineMs : 0;
    std::printf("%6d baud %4d dev | %6.1f polls/s | max %6.1f, ratio %.3f | line alone max "
                "%6.1f, ratio %.3f | unanswered %llu | CPU %.3f s per 1000 polls, %.2f %% of "
                "a core\n",
                baud, devices, rate, maxRate, maxRate > 0 ? rate / maxRate : 0, lineRate,
                lineRate > 0 ? rate / lineRate : 0, static_cast<unsigned long long>(bad),
                polls ? cpu * 1000.0 / static_cast<double>(polls) : 0.0, 100.0 * cpu / elapsed);
    // What the engine adds: the time per poll beyond the bare exchange through the same
    // transport and simulator and the pauses the settings ask for.
    const double perPoll = rate > 0 ? 1000.0 / rate : 0;
    const double pauses = polls ? (idealMs - lineMs) / static_cast<double>(polls) +
                                      s.PauseFromSession + s.StartTimeOut
                                : 0;
    const double pollWireMs = polls ? wireMs / static_cast<double>(polls) : 0;
    std::printf("                      bare exchange %.2f ms (wire + turnaround %.2f ms); per "
                "poll %.2f ms = bare + pauses %.2f ms + engine %.2f ms; %lld pass pauses\n",
                rawMs, pollWireMs + sc.FLine.FTurnaroundMs, perPoll, pauses,
                perPoll - rawMs - pauses, passEnds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    TemporaryRegistryFile();
    for (int baud : {9600, 115200}) {
        for (int devices : {1, 16, 127}) {
            RunCase(baud, devices, seconds);
        }
    }
    return 0;
}
