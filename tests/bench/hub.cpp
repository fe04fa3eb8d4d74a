// A large hub: 10 lines of 100 devices each, served by velta-sim's hub in this process over
// loopback. Prints the time from the login to every device built in the tree, the CPU
// time and resident memory per device built, and then the rows read per second through
// the hub (every element of the 100 devices of one line, read once) with the CPU per row.
//
// Last, `more` further hubs of the same size are added at once, and the resident memory
// of the program with all of them built is printed.
//
// Usage: bench_hub [lines = 10] [devices per line = 100] [more hubs = 3]
//        bench_hub sizes
//
// `sizes` builds hubs of 6 250, 12 500, 25 000 and 50 000 devices (125 on each line), each in
// a fresh process, and prints a row per size: the time and CPU from the login, and from the
// arrival of the device list, to every device built, and the resident memory they took, so
// that growth with the size shows. The versions of new devices are asked as the hub answers,
// a few hundred commands at a time: the tree does not wait for them.
//
// The simulated hub runs on the same thread as the program, so the CPU figures include
// the hub's own work: they are upper bounds of the program's.

#include "SimHub.h"
#include "SimHubScenario.h"
#include "SimScenarioJson.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "hub/HubDataSource.h"
#include "support/DataPaths.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

void CollectDevices(const ITreeInterface& node, std::vector<TDevice*>& out) {
    for (const auto& child : node.Childs()) {
        if (auto* device = dynamic_cast<TDevice*>(child.get())) {
            out.push_back(device);
            CollectDevices(*device, out);
        } else if (child->level() == TEL_Line) {
            CollectDevices(*child, out);
        }
    }
}

} // namespace

// Builds hubs of several sizes, each in a process of its own (`build-only`), so that no
// size inherits the memory of the one before.
int RunSizes(const char* self) {
    constexpr int PerLine = 125;
    std::printf("%8s %6s %10s %10s %10s %10s %12s %14s\n", "devices", "lines", "login to", "",
                "list to", "", "memory", "");
    std::printf("%8s %6s %10s %10s %10s %10s %12s %14s\n", "", "", "built (ms)", "CPU (ms)",
                "built (ms)", "CPU (ms)", "(MiB)", "per device");
    std::fflush(stdout);
    for (const int lines : {50, 100, 200, 400}) {
        const std::string command = std::string("'") + self + "' build-only " +
                                    std::to_string(lines) + " " + std::to_string(PerLine);
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "the build of %d lines failed\n", lines);
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "sizes") {
        return RunSizes(argv[0]);
    }
    // build-only LINES PER-LINE: one row of the sizes table.
    const bool buildOnly = argc > 1 && std::string(argv[1]) == "build-only";
    const int sizeArg = buildOnly ? 2 : 1;
    QCoreApplication app(argc, argv);
    const int lines = argc > sizeArg ? std::atoi(argv[sizeArg]) : 10;
    const int perLine = argc > sizeArg + 1 ? std::atoi(argv[sizeArg + 1]) : 100;
    const int more = argc > 3 && !buildOnly ? std::atoi(argv[3]) : 3;
    UseTemporaryRegistry();
    const auto bin = BinFolder();
    if (!LoadStorageFile((bin / "zonari.bin").string(), TStorage::GetInstance())) {
        std::fprintf(stderr, "cannot load %s\n", (bin / "zonari.bin").c_str());
        return 1;
    }
    TStateParser::Init(bin.string() + "/");

    // The demo line's devices over and over, at addresses 1..perLine.
    const std::vector<TSimDevice> kinds = DefaultSimScenario().FDevices;
    std::vector<TSimDevice> devices;
    for (int a = 1; a <= perLine; ++a) {
        TSimDevice d = kinds[static_cast<std::size_t>(a - 1) % kinds.size()];
        d.FAddress = a;
        d.FAbsent.clear();
        devices.push_back(d);
    }
    TSimHub scenario = SimHubFromLine(FastSimLine(devices, "bench"), lines);
    THubSim sim(scenario, THubSimOptions{});
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "hub: %s\n", error.c_str());
        return 1;
    }

    TDeviceController& controller = TDeviceController::GetController();
    auto created = std::make_unique<THubDataSource>(1, nullptr);
    THubDataSource& hub = *created;
    THubConnecOptions endpoint;
    endpoint.FHost = "127.0.0.1";
    endpoint.FPort = static_cast<std::uint16_t>(sim.Port());
    endpoint.FUsername = scenario.FLogin;
    endpoint.FPassword = scenario.FPassword;
    hub.SetTCPConnect(endpoint);
    hub.SetConnectTimeOut(5000);
    std::chrono::steady_clock::time_point loggedIn{}, built{};
    double cpuAtLogin = 0, cpuBuilt = 0, rssAtLogin = 0, rssBuilt = 0;
    // The device list is the largest answer: from its arrival on, the time is the program's
    // own (the simulated hub built and sent it before).
    std::chrono::steady_clock::time_point listed{};
    double cpuListed = 0;
    std::size_t largest = 0;
    hub.HubAdapter().FOnGetMsgEvent = [&](THubAdapter*, const std::string& frame) {
        if (built == std::chrono::steady_clock::time_point{} && frame.size() > largest) {
            largest = frame.size();
            listed = std::chrono::steady_clock::now();
            cpuListed = CpuSeconds();
        }
    };
    hub.OnLinkState = [&](bool up) {
        if (up && loggedIn == std::chrono::steady_clock::time_point{}) {
            loggedIn = std::chrono::steady_clock::now();
            cpuAtLogin = CpuSeconds();
            rssAtLogin = ResidentMiB();
        }
    };
    hub.OnDevicesBuilt = [&] {
        built = std::chrono::steady_clock::now();
        cpuBuilt = CpuSeconds();
        rssBuilt = ResidentMiB();
    };
    controller.AddAdapter(created);
    if (!PumpUntil([&] { return built != std::chrono::steady_clock::time_point{}; },
                   std::chrono::seconds(120))) {
        std::fprintf(stderr, "the hub's devices did not come\n");
        return 1;
    }
    std::vector<TDevice*> all;
    CollectDevices(hub, all);
    const double buildMs = std::chrono::duration<double, std::milli>(built - loggedIn).count();
    const double listMs = std::chrono::duration<double, std::milli>(built - listed).count();
    const double count = static_cast<double>(all.size());
    if (buildOnly) {
        std::printf("%8zu %6d %10.1f %10.1f %10.1f %10.1f %12.1f %10.1f KiB\n", all.size(), lines,
                    buildMs, (cpuBuilt - cpuAtLogin) * 1e3, listMs, (cpuBuilt - cpuListed) * 1e3,
                    rssBuilt - rssAtLogin, (rssBuilt - rssAtLogin) * 1024.0 / count);
        std::fflush(stdout);
        controller.clear();
        return all.size() == static_cast<std::size_t>(lines) * static_cast<std::size_t>(perLine)
                   ? 0
                   : 1;
    }
    std::printf("devices built: %zu on %d lines\n", all.size(), lines);
    std::printf("login to every device built: %.1f ms (from the device list: %.1f ms)\n", buildMs,
                listMs);
    std::printf("CPU per device built: %.1f us (hub simulator included)\n",
                (cpuBuilt - cpuAtLogin) / count * 1e6);
    std::printf("resident memory per device: %.1f KiB (%.1f MiB in all, %.1f MiB before)\n",
                (rssBuilt - rssAtLogin) * 1024.0 / count, rssBuilt, rssAtLogin);

    // Every element of the first line's devices read once.
    std::vector<TDevice*> first;
    CollectDevices(*hub.Child(0), first);
    std::set<TDeviceElement*> pending;
    std::size_t rows = 0;
    const auto updated = TOnFullUpdateElement(&pending, 1, [&](TDeviceElement* e) {
        if (pending.erase(e) > 0) {
            rows += e->Count();
        }
    });
    controller.AddUpdateListener(updated);
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (TDevice* device : first) {
        for (TDeviceElement* element : device->Elements()) {
            element->Setextend(true);
            pending.insert(element);
            if (!element->update(true)) {
                pending.erase(element);
            }
        }
    }
    const bool done = PumpUntil([&] { return pending.empty(); }, std::chrono::seconds(300));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    controller.RemoveUpdateListener(updated);
    std::printf("readings of %zu devices: %zu rows in %.2f s, %.0f rows/s, CPU %.1f us per row%s\n",
                first.size(), rows, seconds, static_cast<double>(rows) / seconds,
                rows > 0 ? cpu / static_cast<double>(rows) * 1e6 : 0.0,
                done ? "" : " (not all elements answered)");

    // Further hubs of the same size, all at once.
    std::vector<std::unique_ptr<THubSim>> sims;
    int builtHubs = 0;
    for (int h = 0; h < more; ++h) {
        sims.push_back(std::make_unique<THubSim>(scenario, THubSimOptions{}));
        if (!sims.back()->Start(&error)) {
            std::fprintf(stderr, "hub: %s\n", error.c_str());
            return 1;
        }
        auto another = std::make_unique<THubDataSource>(controller.GetFreeId(), nullptr);
        THubConnecOptions at = endpoint;
        at.FPort = static_cast<std::uint16_t>(sims.back()->Port());
        another->SetTCPConnect(at);
        another->SetConnectTimeOut(5000);
        another->OnDevicesBuilt = [&builtHubs] { ++builtHubs; };
        controller.AddAdapter(another);
    }
    if (!PumpUntil([&] { return builtHubs >= more; }, std::chrono::seconds(300))) {
        std::fprintf(stderr, "the further hubs' devices did not come\n");
        return 1;
    }
    std::size_t total = 0;
    for (const auto& [id, source] : controller.AdapterMap()) {
        std::vector<TDevice*> found;
        CollectDevices(*source, found);
        total += found.size();
    }
    std::printf("%d hubs at once: %zu devices with all their elements, %.1f MiB resident\n",
                more + 1, total, ResidentMiB());
    controller.clear();
    return done ? 0 : 1;
}
