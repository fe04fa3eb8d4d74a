/*
 * Runs one zonari-cli command on a single line. It opens the interrupt pipe, replaces the chosen
 * port's stored transport with the one the options describe, and starts the shared application
 * lifetime. It then adds the line to the local data source, opens a hub session when one is given,
 * and scans and/or follows events. RunLineSettings wraps the registry's reader so that only
 * options.Port is changed, and CliNotice lets the XML-RPC transport report from its worker thread.
 * The exit code is 1 when start-up or opening fails and 130 when an interrupt ends the scan.
 * Otherwise it is whatever the scan hooks or the stats command return.
 */
#include "CliRun.h"

#include "CliEnvironment.h"
#include "CliMonitor.h"
#include "CliShared.h"
#include "CliStats.h"
#include "HubRun.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "line/MRSS.h"
#include "line/PortOpenError.h"
#include "local/AppLifetime.h"
#include "local/LineScan.h"
#include "local/LineSettingsStore.h"
#include "local/LocalDataSource.h"

#include <QEventLoop>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// A note of the line's exchange, from the session's worker thread: one write, so that it
// never interleaves with the main thread's output.
void CliNotice(const std::string& text) {
    // The prefix, text and newline are joined first so that one write carries them all; a failed
    // or short write is ignored, which loses at most this notice.
    const std::string line = "zonari-cli: " + text + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

// The run's line: the user's values of the port, with the run's device or converter in
// place of the port's own transport. The store keeps its changes in memory for the whole
// run, so nothing the engine writes back reaches the user's registry file, even when the
// run is killed.
TLineSettingsSource RunLineSettings(const TCliOptions& options) {
    TRegistryStore& reg = TRegistryStore::Default();
    reg.KeepChangesInMemory();
    TLineSettingsSource source = RegistryLineSettings(reg);
    // The lambda holds the registry's own reader and a copy of the options by value, because the
    // returned source is used long after this function returns.
    source.Read = [read = source.Read, options](int port) {
        TLineSettings settings = read(port);
        // Every other port keeps exactly what the registry holds; only the run's port gets the
        // transport built below.
        if (port != options.Port) {
            return settings;
        }
        TLineTransportSettings& transport = settings.Transport;
        // The user's own converters of that port are no part of this run.
        transport.Ethernet.Converters.clear();
        // The transport is chosen in a fixed order: --xmlrpc first, then a UDP host, then the
        // serial path. For example, options carrying both --xmlrpc and a UDP host give an XML-RPC
        // line, and the UDP host is ignored.
        if (options.XmlRpc.Given) {
            transport.WorkType = ObmenXMLRPC;
            TRemoteLineConfig& remote = transport.Remote;
            remote.CoreHost = options.XmlRpc.CoreHost;
            remote.CorePort = options.XmlRpc.CorePort;
            remote.CallbackHost = options.XmlRpc.CallbackHost;
            remote.CallbackPort = options.XmlRpc.CallbackPort;
            remote.MAC = options.XmlRpc.MAC;
            // Messages from the remote line reach stderr through CliNotice, with the same
            // "zonari-cli: " prefix as the main thread's errors.
            remote.Notice = [](const std::string& text) { CliNotice(text); };
        } else if (!options.UdpHost.empty()) {
            transport.WorkType = ObmenEthernet;
            // With the list cleared above, this is the only converter. For example, host "gw" and
            // port 4001 give the single entry "gw:4001".
            transport.Ethernet.Converters.push_back(options.UdpHost + ":" +
                                                    std::to_string(options.UdpPort));
        } else {
            transport.WorkType = ObmenComPort;
            transport.DevicePath = options.SerialPath;
        }
        return settings;
    };
    return source;
}

// ": <the system's reason>" for a serial port that does not open; empty for the other
// kinds of line, or when the port opens now.
std::string SerialOpenReason(const TCliOptions& options) {
    // Only a pure serial line is probed, because RunLineSettings prefers --xmlrpc or a UDP host
    // over a serial path that is also set.
    if (options.SerialPath.empty() || !options.UdpHost.empty() || options.XmlRpc.Given) {
        return {};
    }
    // The port is probed again after AddComLine failed. A result of 0 means it opens now, so the
    // message gets no added reason.
    const int error = ProbePortOpen(options.SerialPath);
    return error == 0 ? std::string() : ": " + PortOpenErrorText(options.SerialPath, error);
}

} // namespace

int RunCliOnLine(const TCliOptions& options, bool scan, bool events, double eventSeconds,
                 THubCliSession* hub, const TCliScanHooks* hooks) {
    // RunLoop's notifier watches this pipe's read end, so the pipe must exist before any wait;
    // without it the run ends with exit code 1.
    if (!OpenInterruptPipe()) {
        return 1;
    }
    // Building the source here puts the registry store into in-memory mode before the application
    // lifetime starts.
    TLineSettingsSource runLine = RunLineSettings(options);
    CreateLanguageModule();
    TMRSS manager;
    TAppEnvironment env = CliEnvironment(manager);
    TAppLifetime life(env);
    // Close is still called after a failed start, and the run returns 1 without reaching Destroy.
    if (!life.Start()) {
        life.Close();
        return 1;
    }
    TDeviceController& controller = *env.Controller;
    // Only a TLocalDataSource can take the run's line settings and the COM line. When the cast
    // gives null, the open branch below reports that the port cannot be opened.
    auto* local = dynamic_cast<TLocalDataSource*>(life.LocalDataSource());
    if (local != nullptr) {
        local->SetLineSettingsSource(runLine);
    }
    // The listener is attached from the start, but it prints found, lost and event notices only
    // once FPrintEvents is set for the events phase.
    TCliListener listener(controller, options.Json);
    if (hooks != nullptr && hooks->Started) {
        hooks->Started(controller, env.Settings);
    }
    int exitCode = 0;
    {
        // This names the line in the open error, for example "core HOST:PORT", a UDP host and
        // port, or the serial path.
        const std::string where =
            options.XmlRpc.Given
                ? "core " + options.XmlRpc.CoreHost + ":" + std::to_string(options.XmlRpc.CorePort)
            : options.UdpHost.empty() ? options.SerialPath
                                      : options.UdpHost + ":" + std::to_string(options.UdpPort);
        // The monitor is attached before the line starts, so that it sees the first frame.
        std::unique_ptr<TCliMonitor> monitor;
        std::string monitorError;
        if (options.Command == CC_Monitor) {
            monitor = std::make_unique<TCliMonitor>(options.Json, options.Monitor.CapturePath,
                                                    options.Monitor.FrameLimit);
        }
        // The monitor, the line and then the hub are opened in this order. The first failure sets
        // exit code 1 and skips the scan and the events, but the teardown after this chain still
        // runs.
        if (monitor && !monitor->Start(manager, options.Port, monitorError)) {
            std::cerr << "zonari-cli: " << monitorError << std::endl;
            exitCode = 1;
        } else if (local == nullptr || !local->AddComLine(static_cast<std::uint32_t>(options.Port),
                                                          options.Protocol, options.Baud, events)) {
            std::cerr << "zonari-cli: cannot open COM" << options.Port << " (" << where << ")"
                      << SerialOpenReason(options) << std::endl;
            exitCode = 1;
        } else if (const std::string problem =
                       hub != nullptr
                           ? hub->Open(controller, env.Settings, listener, std::chrono::seconds(60))
                           : std::string();
                   !problem.empty()) {
            std::cerr << "zonari-cli: " << problem << std::endl;
            exitCode = 1;
        } else {
            if (scan) {
                TScanSettings settings;
                // The search limit defaults to 60 seconds; for example, --seconds 2.5 gives 2500
                // ms through Milliseconds.
                settings.SearchLimit = Milliseconds(options.Seconds.value_or(60));
                TLineScan lineScan(controller, *local, static_cast<std::uint32_t>(options.Port),
                                   settings);
                QEventLoop loop;
                // With no limit, the wait ends only when the scan finishes or an interrupt wakes
                // the loop. Stop afterwards halts a scan that the interrupt cut short.
                lineScan.OnFinished = [&loop](bool) { loop.quit(); };
                lineScan.Start();
                RunLoop(loop, std::nullopt);
                lineScan.Stop();
                // 130 is the usual shell exit code for a process ended by SIGINT (128 + 2).
                if (CliInterrupted.load()) {
                    exitCode = 130;
                }
                std::vector<TDevice*> devices = lineScan.Devices();
                // Devices behind the hub are appended after the line's own, and only when no
                // interrupt has come.
                if (hub != nullptr && !CliInterrupted.load()) {
                    const auto behindHub = hub->Scan(controller);
                    devices.insert(devices.end(), behindHub.begin(), behindHub.end());
                }
                if (hooks != nullptr && hooks->Scanned) {
                    const int code = hooks->Scanned(devices);
                    // An exit code of 130 from an interrupt is kept; the hook's code is used only
                    // when nothing has failed so far.
                    exitCode = exitCode == 0 ? code : exitCode;
                } else {
                    PrintTree(
                        devices, options.Json,
                        [local](const TDevice& device, TJson& obj) {
                            // A device of another adapter (behind the hub) also gets its hub line.
                            // The "stats" member is null for any device without local counters.
                            if (device.AdapterID() != local->AdapterID()) {
                                obj["line"] = HubLineOf(device);
                            }
                            const auto quality = LocalDeviceQuality(*local, device);
                            obj["stats"] = quality ? QualityJson(*quality) : TJson(nullptr);
                        },
                        [local](const TDevice& device) {
                            const auto quality = LocalDeviceQuality(*local, device);
                            return quality ? "line quality: " + QualityText(*quality)
                                           : std::string();
                        });
                }
                // Setting ZONARI_CLI_TIMING to any value, even an empty one, prints the scan's
                // phase times on stderr.
                if (std::getenv("ZONARI_CLI_TIMING") != nullptr) {
                    std::cerr << "timing: search " << lineScan.SearchTime().count() << " ms ("
                              << lineScan.Sweeps() << " sweeps), loop types "
                              << lineScan.LoopTypeTime().count() << " ms, readings "
                              << lineScan.ReadingTime().count() << " ms" << std::endl;
                }
            }
            // The stats command uses eventSeconds as its measuring time, and its result replaces
            // any exit code set by the scan above.
            if (options.Command == CC_Stats) {
                exitCode = RunCliStats(options, eventSeconds, *local);
            }
            // An interrupt during the scan or stats skips the events phase entirely.
            if (events && !CliInterrupted.load()) {
                listener.FPrintEvents = !monitor; // the monitor prints the frames alone
                if (hub != nullptr) {
                    hub->Follow(true);
                }
                QEventLoop loop;
                if (monitor) {
                    // LimitReached is checked only after OnLimit is set. A limit already hit then
                    // skips the wait instead of waiting for a quit that has already passed.
                    monitor->OnLimit = [&loop] { loop.quit(); };
                }
                if (!monitor || !monitor->LimitReached()) {
                    // An eventSeconds of zero or less waits until an interrupt or the monitor's
                    // frame limit; for example, 30 gives a 30000 ms deadline.
                    RunLoop(loop, eventSeconds > 0 ? std::optional(Milliseconds(eventSeconds))
                                                   : std::nullopt);
                }
                if (monitor) {
                    // OnLimit captures this loop by reference, so it is cleared before the loop
                    // goes out of scope.
                    monitor->OnLimit = nullptr;
                }
            }
        }
        // Teardown runs in this order: monitor, hub, the hooks' Closing, listener removal, and
        // finally life.Close, so everything that listens to the controller lets go of it before
        // the program closes.
        if (monitor) {
            monitor->Stop();
        }
        if (hub != nullptr) {
            hub->Close();
        }
        if (hooks != nullptr && hooks->Closing) {
            hooks->Closing();
        }
        listener.Remove();
        life.Close();
    }
    // Destroy runs after the inner block, so the monitor is gone by then and the listener has
    // already been removed from the controller.
    life.Destroy();
    return exitCode;
}
