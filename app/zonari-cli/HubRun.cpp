/*
 * Connects the command-line tool to a hub and scans or follows it there. THubCliSession builds a
 * THubDataSource from the options and routes its callbacks into a shared TState. It adds the
 * source to the device controller and runs a Qt event loop until the hub's devices are built, a
 * problem is noted, or the time limit ends. Scan runs one TLineScan per hub line and waits for
 * all; Follow turns on reporting of link changes; Close detaches the callbacks. RunCliOnHub drives
 * a whole run in that order: passwords, application start-up, Open, an optional scan, optional
 * event following, then tear-down.
 */
#include "HubRun.h"

#include "CliEnvironment.h"
#include "CliShared.h"
#include "common/Registry.h"
#include "core/Device.h"
#include "hub/HubCertificates.h"
#include "hub/HubDataSource.h"
#include "hub/HubLine.h"
#include "hub/HubSettings.h"
#include "hub/HubTransport.h"
#include "line/MRSS.h"
#include "local/AppLifetime.h"
#include "local/LineScan.h"
#include "local/LocalDataSource.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>

namespace {

// Opening the socket, TLS included; the hub dialog's connect test allows as much.
constexpr std::uint32_t ConnectTimeOutMs = 5000;

} // namespace

// Starts at the device's parent and climbs until a node at line level; 0 when no ancestor is a
// line.
std::uint32_t HubLineOf(const TDevice& device) {
    const ITreeInterface* node = device.Parent();
    while (node != nullptr && node->level() != TEL_Line) {
        node = node->Parent();
    }
    return node == nullptr ? 0 : node->TreeID();
}

// Shared by every callback of the data source through a raw pointer, which stays valid because F
// owns it for the session's life; Close removes the callbacks so none reach it afterwards.
struct THubCliSession::TState {
    TCliHubOptions Options;
    std::string Password;
    std::string ProxyPassword;
    // The data source handed to the controller in Open; null before Open and after Close, which
    // makes Scan return nothing.
    THubDataSource* Hub = nullptr;
    TCliListener* Listener = nullptr;
    // Set only while Open waits, so callbacks outside that wait have no loop to quit.
    QEventLoop* Waiting = nullptr;
    std::string Problem; // the first one only
    bool EverUp = false;
    bool DevicesBuilt = false;
    bool Following = false;
    std::string LastRefusal; // told while following; a refusal is told once until it changes

    // Keeps the first problem and ends Open's wait at once, so later failures neither replace the
    // message nor prolong the wait.
    void Note(const std::string& text) {
        if (Problem.empty()) {
            Problem = text;
        }
        if (Waiting != nullptr) {
            Waiting->quit();
        }
    }
    // Once the hub has been up, transport errors are left to the data source's retrying, and
    // refusals are told through Refused instead.
    void Error(TjqType type, const std::string& text) {
        // Refused attempts come through Refused; other failures matter before the hub was up.
        if (!EverUp && (type == jqtWSError || type == jqtWSExcept)) {
            Note("hub unreachable: " + text);
        }
    }
    // Before the hub was ever up, a refusal becomes Open's problem; afterwards it goes to the
    // listener as a "refused" notice. hrNone carries no refusal and is dropped.
    void Refused(const THubRefusal& refusal) {
        std::string line;
        switch (refusal.Kind) {
        case hrCertificate:
            line = "certificate rejected: " + refusal.Text + " Fingerprint " + refusal.Fingerprint +
                   " (--trust-certificate trusts it for this run)";
            break;
        case hrLogin:
            line = "login refused: " + refusal.Text;
            break;
        case hrUnreachable:
            line = "hub unreachable: " + refusal.Text;
            break;
        case hrNone:
            return;
        }
        if (!EverUp) {
            Note(line);
            return;
        }
        // The hub was here before: it is tried again; say why it does not come back.
        if (line != LastRefusal) {
            LastRefusal = line;
            Listener->LinkNotice("refused", Hub->GetPath(), line);
        }
    }
};

THubCliSession::THubCliSession(TCliHubOptions options, std::string password,
                               std::string proxyPassword)
    : F(std::make_unique<TState>()) {
    F->Options = std::move(options);
    F->Password = std::move(password);
    F->ProxyPassword = std::move(proxyPassword);
}

// Close runs even when Open failed or RunCliOnHub already closed; a second call finds Hub null and
// does nothing.
THubCliSession::~THubCliSession() {
    Close();
}

std::string THubCliSession::Open(TDeviceController& controller, TIniSettings* settings,
                                 TCliListener& listener, std::chrono::milliseconds limit) {
    const TCliHubOptions& o = F->Options;
    // The fingerprint is trusted before the data source exists, so its first TLS handshake already
    // finds it.
    if (!o.TrustFingerprint.empty()) {
        auto& trusted = TUserTrustedCertificateList::Instance();
        trusted.Trust(trusted.AddCert(o.TrustFingerprint, o.Host, o.Port));
    }
    auto created = std::make_unique<THubDataSource>(controller.GetFreeId(), nullptr);
    THubDataSource& hub = *created;
    F->Hub = &hub;
    F->Listener = &listener;
    THubConnecOptions endpoint;
    endpoint.FHost = o.Host;
    // The parser's range of 1 to 65535 keeps this narrowing exact.
    endpoint.FPort = static_cast<std::uint16_t>(o.Port);
    endpoint.FUsername = o.Login;
    endpoint.FPassword = F->Password;
    hub.SetTCPConnect(endpoint);
    if (!o.ProxyHost.empty()) {
        THubConnecOptions proxy;
        proxy.FEnabled = true;
        proxy.FHost = o.ProxyHost;
        proxy.FPort = static_cast<std::uint16_t>(o.ProxyPort);
        proxy.FUsername = o.ProxyLogin;
        proxy.FPassword = F->ProxyPassword;
        hub.SetProxy(proxy);
    }
    hub.SetUseSSL(o.Tls);
    hub.SetConnectTimeOut(ConnectTimeOutMs);
    // Without settings, the data source keeps its own request time-out.
    if (settings != nullptr) {
        hub.SetRequestTimeOut(HubRequestTimeOutMs(*settings));
    }
    // The lambdas capture the state rather than the session, so they depend only on the heap
    // object F keeps alive.
    TState* state = F.get();
    hub.OnHubError = [state](TjqType type, const std::string& text) { state->Error(type, text); };
    hub.OnRefused = [state](const THubRefusal& refusal) { state->Refused(refusal); };
    // A hub of a type FindHubType does not know is noted as the problem and disconnected, which
    // ends the wait.
    hub.OnHubIdentity = [state](const THubInfo& info) {
        if (const auto type = FindHubType(info.hd_type)) {
            state->Hub->SetDevHubType(*type);
            return;
        }
        state->Note("not a hub of an accepted type: " + state->Options.Host + ":" +
                    std::to_string(state->Options.Port) + " is \"" + info.hd_type + "\"");
        state->Hub->Disconnect();
    };
    // When up, the refusal memory is cleared and "connected" told; a drop during Open also ends
    // the wait, while following keeps the loop running for the data source to reconnect.
    hub.OnLinkState = [state](bool up) {
        THubDataSource& h = *state->Hub;
        if (up) {
            state->EverUp = true;
            state->LastRefusal.clear();
            state->Listener->LinkNotice("connected", h.GetPath(), h.name());
            return;
        }
        // The data source tries the hub again by itself (THubReconnect).
        state->Listener->LinkNotice("disconnected", h.GetPath(), h.name());
        if (!state->Following && state->Waiting != nullptr) {
            state->Waiting->quit();
        }
    };
    hub.OnDevicesBuilt = [state] {
        state->DevicesBuilt = true;
        if (state->Waiting != nullptr) {
            state->Waiting->quit();
        }
    };
    // The same object moves into a pointer of the adapter type; the reference hub, and the F->Hub
    // pointer, still point at it after this.
    std::unique_ptr<ITreeDevice> asSource(created.release());
    controller.AddAdapter(asSource);
    {
        QEventLoop loop;
        F->Waiting = &loop;
        // The callbacks may already have fired while AddAdapter ran, so the loop only runs when
        // neither devices nor a problem have arrived.
        if (!F->DevicesBuilt && F->Problem.empty()) {
            RunLoop(loop, limit);
        }
        // Cleared before the loop object dies, so a later callback does not quit a destroyed loop.
        F->Waiting = nullptr;
    }
    if (!F->Problem.empty()) {
        return F->Problem;
    }
    // No problem, no devices and no interrupt means the wait ran out; after an interrupt the empty
    // result lets the caller report it as such.
    if (!F->DevicesBuilt && !CliInterrupted.load()) {
        return "hub unreachable: " + o.Host + ":" + std::to_string(o.Port) +
               " did not give its lines and devices in time";
    }
    return {};
}

std::vector<TDevice*> THubCliSession::Scan(TDeviceController& controller) {
    std::vector<TDevice*> devices;
    if (F->Hub == nullptr) {
        return devices;
    }
    // Every hub line at once: no search (the hub knows its devices), then the loop types
    // and one reading of every element.
    TScanSettings settings;
    // Zero search and quiet times, since the hub already knows its devices; each line goes
    // straight to loop types and readings.
    settings.SearchLimit = std::chrono::milliseconds(0);
    settings.QuietAfterSearch = std::chrono::milliseconds(0);
    std::vector<std::unique_ptr<TLineScan>> scans;
    std::size_t running = 0;
    QEventLoop loop;
    for (const auto& child : F->Hub->Childs()) {
        auto lineScan = std::make_unique<TLineScan>(controller, *F->Hub, child->TreeID(), settings);
        // Each finished scan counts down, and the last one ends the wait; capturing by reference
        // holds because loop and running outlive every scan here.
        lineScan->OnFinished = [&running, &loop](bool) {
            if (--running == 0) {
                loop.quit();
            }
        };
        scans.push_back(std::move(lineScan));
    }
    // The count is set only after every scan exists and before any starts, so no early finish
    // counts down from zero.
    running = scans.size();
    for (auto& lineScan : scans) {
        lineScan->Start();
    }
    // With no hub lines, nothing would call OnFinished to quit the loop, so it is not run.
    if (running > 0) {
        RunLoop(loop, std::nullopt);
    }
    // Every scan is stopped before its devices are collected, and the results are appended line
    // after line.
    for (auto& lineScan : scans) {
        lineScan->Stop();
        const auto found = lineScan->Devices();
        devices.insert(devices.end(), found.begin(), found.end());
    }
    return devices;
}

void THubCliSession::Follow(bool on) {
    F->Following = on;
    if (on && F->Hub != nullptr) {
        // The link as it is, not whether a connection was asked for.
        const bool up = F->Hub->getConnectState() == CS_CONNECT;
        F->Listener->LinkNotice(up ? "connected" : "disconnected", F->Hub->GetPath(),
                                F->Hub->name());
    }
}

// Clearing the callbacks keeps the data source from reaching TState or the listener after the
// session ends; the data source itself stays with the controller.
void THubCliSession::Close() {
    F->Following = false;
    if (F->Hub != nullptr) {
        F->Hub->OnHubError = nullptr;
        F->Hub->OnRefused = nullptr;
        F->Hub->OnHubIdentity = nullptr;
        F->Hub->OnLinkState = nullptr;
        F->Hub->OnDevicesBuilt = nullptr;
        F->Hub = nullptr;
    }
}

int RunCliOnHub(const TCliOptions& options, bool scan, bool events, double eventSeconds,
                const TCliScanHooks* hooks) {
    // Without the interrupt pipe, the run cannot be stopped by a signal, so it fails with 1 before
    // anything starts.
    if (!OpenInterruptPipe()) {
        return 1;
    }
    const TCliHubOptions& hubOptions = options.Hub;
    // Passwords are read before start-up, so a prompt appears before any other output; the proxy
    // password is asked for only when a proxy is given.
    std::string password = ReadSecret("ZONARI_HUB_PASSWORD", "Password of " + hubOptions.Login +
                                                                 " on " + hubOptions.Host + ": ");
    std::string proxyPassword =
        hubOptions.ProxyHost.empty()
            ? std::string()
            : ReadSecret("ZONARI_PROXY_PASSWORD", "Password of " + hubOptions.ProxyLogin +
                                                      " on the proxy " + hubOptions.ProxyHost +
                                                      ": ");
    // Nothing of this run reaches the user's registry file.
    TRegistryStore::Default().KeepChangesInMemory();
    CreateLanguageModule();
    TMRSS manager;
    TAppEnvironment env = CliEnvironment(manager);
    TAppLifetime life(env);
    // A failed start still needs Close before returning 1.
    if (!life.Start()) {
        life.Close();
        return 1;
    }
    TDeviceController& controller = *env.Controller;
    TCliListener listener(controller, options.Json);
    if (hooks != nullptr && hooks->Started) {
        hooks->Started(controller, env.Settings);
    }
    THubCliSession session(hubOptions, std::move(password), std::move(proxyPassword));
    int exitCode = 0;
    // S bounds only the wait for the hub's devices, 60 s by default; main clears S for events, so
    // events always allow 60 s here.
    const std::string problem = session.Open(controller, env.Settings, listener,
                                             Milliseconds(options.Seconds.value_or(60)));
    // An interrupt gives 130 and hides a problem it caused; otherwise the problem is printed and
    // the code is 1.
    if (CliInterrupted.load()) {
        exitCode = 130;
    } else if (!problem.empty()) {
        std::cerr << "zonari-cli: " << problem << std::endl;
        exitCode = 1;
    }
    if (exitCode == 0 && scan) {
        const std::vector<TDevice*> devices = session.Scan(controller);
        if (CliInterrupted.load()) {
            exitCode = 130;
        }
        if (hooks != nullptr && hooks->Scanned) {
            const int code = hooks->Scanned(devices);
            // The hook's code counts only when the scan was not interrupted.
            exitCode = exitCode == 0 ? code : exitCode;
        } else {
            // A hub shows no frames of its lines: no line statistics for its devices.
            PrintTree(devices, options.Json, [](const TDevice& device, TJson& obj) {
                // Each device is printed with its hub line id; stats are null because no frames of
                // the hub's lines are seen.
                obj["line"] = HubLineOf(device);
                obj["stats"] = nullptr;
            });
        }
    }
    if (exitCode == 0 && events && !CliInterrupted.load()) {
        listener.FPrintEvents = true;
        session.Follow(true);
        QEventLoop loop;
        // eventSeconds of 0 or less follows with no time limit, until interrupted.
        RunLoop(loop, eventSeconds > 0 ? std::optional(Milliseconds(eventSeconds)) : std::nullopt);
        session.Follow(false);
    }
    // The session detaches before the hooks close and the application shuts down, so no callback
    // reaches the session during tear-down.
    session.Close();
    if (hooks != nullptr && hooks->Closing) {
        hooks->Closing();
    }
    listener.Remove();
    life.Close();
    life.Destroy();
    return exitCode;
}
