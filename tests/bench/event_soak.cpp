// A long run of events through the whole path: velta-sim on a pseudo-terminal, the line
// session, the local data source, the controller and the daily event log, as the desktop
// program and zonari-cli use it. It prints the events delivered per second and how the
// resident memory and the CPU time grow with them, so that a leak or a slow-down over
// hours shows in a run of minutes.
//
// Usage: bench_event_soak [seconds per phase = 30] [devices = 16] [events per device per second =
// 1] (a line at 115200 baud carries about 30 events a second; offer less to measure the program
// rather than a growing backlog in the simulator)

#include "common/Registry.h"
#include "core/DeviceController.h"
#include "core/EventLog.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "line/MRSS.h"
#include "local/LocalDataSource.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Pump(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// A line of expanders, each reporting a stamped loop event at the given rate.
std::string EventfulLine(int devices, double perSecond) {
    nlohmann::json scenario = {
        {"name", "event soak"},
        {"line", {{"baud", 115200}, {"turnaroundMs", 0.5}, {"wireTime", false}}},
        {"devices", nlohmann::json::array()}};
    for (int address = 1; address <= devices; ++address) {
        scenario["devices"].push_back({{"address", address},
                                       {"type", 1},
                                       {"version", 110},
                                       {"events",
                                        {{{"code", 33},
                                          {"zone", 1},
                                          {"stamped", true},
                                          {"at", 1},
                                          {"every", 1.0 / perSecond}}}}});
    }
    return scenario.dump(1);
}

struct TCounter {
    long Events = 0;
    void Event(std::int32_t, const std::string& path, TDateTime datetime,
               const std::string& description, const TStringBytes& raw) {
        ++Events;
        WriteEventLog(path, datetime, description, raw);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each phase shows as it ends
    const double phase = argc > 1 ? std::atof(argv[1]) : 30;
    const int devices = argc > 2 ? std::atoi(argv[2]) : 16;
    const double rate = argc > 3 ? std::atof(argv[3]) : 1;

    // Registry, logs and settings go to a temporary program home.
    const TTempFolder temp;
    const fs::path home = temp.Path();
    ::setenv("ZONARI_HOME", home.c_str(), 1);
    ::setenv("ZONARI_REGISTRY", (home / "registry.ini").c_str(), 1);
    QCoreApplication app(argc, argv);
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path() / ".." / ".." / "bin";
    if (!LoadStorageFile((bin / "zonari.bin").string(), TStorage::GetInstance())) {
        std::fprintf(stderr, "cannot load %s\n", (bin / "zonari.bin").c_str());
        return 1;
    }
    TStateParser::Init(bin.string() + "/");

    // The simulator runs as a program of its own, so the figures are this process's alone.
    std::ofstream(home / "scenario.json") << EventfulLine(devices, rate);
    QProcess sim;
    sim.setStandardErrorFile(QProcess::nullDevice());
    sim.start(QString::fromStdString((bin / "velta-sim").string()),
              {"--pty", "-s", QString::fromStdString((home / "scenario.json").string())});
    std::string pty;
    while (pty.empty() && sim.waitForReadyRead(10000)) {
        if (sim.canReadLine()) {
            pty = sim.readLine().trimmed().toStdString();
        }
    }
    if (pty.empty()) {
        std::fprintf(stderr, "velta-sim did not start\n");
        return 1;
    }
    TRegistryStore::Default().WriteString(PortRegistryKey(1), "DEVICE", pty);

    TDeviceController& controller = TDeviceController::GetController();
    TMRSS manager;
    auto source = std::make_unique<TLocalDataSource>(0, nullptr, manager);
    TLocalDataSource* local = source.get();
    controller.AddAdapter(source);
    TCounter counter;
    controller.AddNewEventListener(TOnDeviceEvent::Bind(&counter, &TCounter::Event));
    if (!local->AddComLine(1, PT_Velta, 115200, true)) {
        std::fprintf(stderr, "cannot open the line on %s\n", pty.c_str());
        return 1;
    }

    std::printf("%d devices, %.1f events per device per second offered, %.0f s per phase\n",
                devices, rate, phase);
    Pump(phase); // search, identification and the first events
    long events = counter.Events;
    long rss = ResidentKb();
    double cpu = CpuSeconds();
    const long rssStart = rss;
    const long eventsStart = events;
    for (int round = 1; round <= 3; ++round) {
        Pump(phase);
        const long e = counter.Events;
        const long r = ResidentKb();
        const double c = CpuSeconds();
        std::printf(
            "phase %d: %ld events (%.1f/s), resident %ld kB (%+ld kB), CPU %.2f s = %.1f %% "
            "of a core, %.1f ms per 1000 events\n",
            round, e - events, static_cast<double>(e - events) / phase, r, r - rss, c - cpu,
            100.0 * (c - cpu) / phase,
            e > events ? 1000.0 * 1000.0 * (c - cpu) / static_cast<double>(e - events) : 0.0);
        events = e;
        rss = r;
        cpu = c;
    }
    const long delivered = counter.Events - eventsStart;
    std::printf("after the first phase: %ld events, resident memory %+ld kB = %.2f kB per 10000 "
                "events\n",
                delivered, rss - rssStart,
                delivered > 0
                    ? 10000.0 * static_cast<double>(rss - rssStart) / static_cast<double>(delivered)
                    : 0.0);

    controller.RemoveNewEventListener(TOnDeviceEvent::Bind(&counter, &TCounter::Event));
    controller.clear();
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
