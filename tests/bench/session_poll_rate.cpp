// Poll rate of one line session in direct mode against velta-sim on a pseudo-terminal with
// wire-time emulation: polls per second against the theoretical maximum for the same
// settings, and the worker's CPU time per 1000 polls.
//
//   build/tests/bench/bench_session_poll_rate [seconds per case]

#include "VeltaSim.h"
#include "common/Registry.h"
#include "line/ComVelta.h"
#include "line/LineExchange.h"
#include "line/LineFrames.h"
#include "line/RSSForm.h"
#include "line/RebuildRss.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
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

// User + system CPU seconds of one thread of this process.
double ThreadCpuSeconds(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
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
        TSimDevice d;
        d.FAddress = a;
        d.FType = 4;
        sc.FDevices.push_back(d);
    }
    TVeltaSim sim(sc);
    std::string error;
    if (!sim.Start(&error)) {
        std::printf("simulator: %s\n", error.c_str());
        return;
    }
    const double rawMs = RawExchangeMs(sim, baud);
    TRegistryStore::Default().WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT1", "DEVICE",
                                          sim.SlavePath());
    TRSSFORM form;
    TRebuildRss session(&form);
    form.SetReceiver([&](TRSSFORM*, TMessage& m) { session.EventRSS(m); });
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
    const double cpu0 = ThreadCpuSeconds(worker);
    const auto t0 = std::chrono::steady_clock::now();
    Pump(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto polls = session.GetCounters().StatSes - polls0;
    const auto bad = session.GetCounters().StatBadSes - bad0;
    const double cpu = ThreadCpuSeconds(worker) - cpu0;
    session.setWork(false);
    if (std::getenv("BENCH_DEBUG")) {
        std::printf("%s\n", sim.Counters().ToText().c_str());
    }

    // One poll: 7 request bytes and 7 answer bytes at 10 bits each, the device's turnaround,
    // the pause before the request and the pause after the answer.
    const double wireMs = 14 * 10 * 1000.0 / baud;
    const double pollMs = wireMs + sc.FLine.FTurnaroundMs + s.PauseFromSession + s.StartTimeOut;
    // A pass over the schedule polls S slotCount (the device weights plus the search entry)
    // and then pauses 20 ms.
    const int slotCount = devices * weight + 1;
    const double lineMax = 1000.0 / pollMs;
    const double engineMax = slotCount * 1000.0 / (slotCount * pollMs + 20.0);
    const double rate = polls / elapsed;
    std::printf(
        "%6d baud %4d dev | %8.1f polls/s | max %7.1f (with pass pause %7.1f) | "
        "ratio %.3f (%.3f) | unanswered %llu | CPU %.3f s per 1000 polls, %.2f %% of a core\n",
        baud, devices, rate, lineMax, engineMax, rate / lineMax, rate / engineMax,
        static_cast<unsigned long long>(bad), polls ? cpu * 1000.0 / polls : 0.0,
        100.0 * cpu / elapsed);
    // What the engine itself adds: the time per poll beyond the bare exchange through the
    // same transport and simulator, the configured pauses and the share of the pass pause.
    const double perPoll = rate > 0 ? 1000.0 / rate : 0;
    const double pauses = s.PauseFromSession + s.StartTimeOut + 20.0 / slotCount;
    std::printf("                      bare exchange %.2f ms (wire + turnaround %.2f ms); engine "
                "per poll %.2f ms = bare + pauses %.2f ms + engine %.2f ms; ratio to bare line "
                "%.3f\n",
                rawMs, wireMs + sc.FLine.FTurnaroundMs, perPoll, pauses, perPoll - rawMs - pauses,
                (rawMs + pauses) / perPoll);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const auto dir =
        std::filesystem::temp_directory_path() / ("zonari-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("ZONARI_REGISTRY", (dir / "registry.ini").c_str(), 1);
    for (int baud : {9600, 115200}) {
        for (int devices : {1, 16, 127}) {
            RunCase(baud, devices, seconds);
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
