#include "HubRun.h"

#include "CliRun.h"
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

// The pause before the next reconnection grows from the first to the last.
constexpr std::chrono::milliseconds FirstReconnectPause{1000};
constexpr std::chrono::milliseconds LastReconnectPause{30000};
// Opening the socket, TLS included; the hub dialog's connect test allows as much.
constexpr std::uint32_t ConnectTimeOutMs = 5000;

std::uint32_t LineOf(const TDevice& device) {
    const ITreeInterface* node = device.Parent();
    while (node != nullptr && node->level() != TEL_Line) {
        node = node->Parent();
    }
    return node == nullptr ? 0 : node->TreeID();
}

// What went wrong before the hub could be used: the one line for stderr.
class TFirstProblem {
public:
    void Note(const std::string& text) {
        if (FText.empty()) {
            FText = text;
        }
    }
    bool Any() const { return !FText.empty(); }
    const std::string& Text() const { return FText; }
    void Clear() { FText.clear(); }

private:
    std::string FText;
};

} // namespace

int RunCliOnHub(const TCliOptions& options, bool scan, bool events, double eventSeconds) {
    if (!OpenInterruptPipe()) {
        return 1;
    }
    const TCliHubOptions& hubOptions = options.Hub;
    const std::string password = ReadSecret(
        "ZONARI_HUB_PASSWORD", "Password of " + hubOptions.Login + " on " + hubOptions.Host + ": ");
    const std::string proxyPassword =
        hubOptions.ProxyHost.empty()
            ? std::string()
            : ReadSecret("ZONARI_PROXY_PASSWORD", "Password of " + hubOptions.ProxyLogin +
                                                      " on the proxy " + hubOptions.ProxyHost +
                                                      ": ");
    // Nothing of this run reaches the user's registry file.
    TRegistryStore::Default().KeepChangesInMemory();
    CreateLanguageModule();
    TMRSS manager;
    TAppEnvironment env = ProgramEnvironment();
    env.UseLastLines = false;
    env.MakeLocalDataSource = [&manager](std::uint32_t id) {
        return std::unique_ptr<ITreeDevice>(
            std::make_unique<TLocalDataSource>(id, nullptr, manager));
    };
    env.ShowMessage = [](EStartMessageKind, const std::string& text) {
        std::cerr << "zonari-cli: " << text << std::endl;
    };
    TAppLifetime life(env);
    if (!life.Start()) {
        life.Close();
        return 1;
    }
    TDeviceController& controller = *env.Controller;

    if (!hubOptions.TrustFingerprint.empty()) {
        auto& trusted = TUserTrustedCertificateList::Instance();
        trusted.Trust(
            trusted.AddCert(hubOptions.TrustFingerprint, hubOptions.Host, hubOptions.Port));
    }
    auto created = std::make_unique<THubDataSource>(controller.GetFreeId(), nullptr);
    THubDataSource& hub = *created;
    THubConnecOptions endpoint;
    endpoint.FHost = hubOptions.Host;
    endpoint.FPort = static_cast<std::uint16_t>(hubOptions.Port);
    endpoint.FUsername = hubOptions.Login;
    endpoint.FPassword = password;
    hub.SetTCPConnect(endpoint);
    if (!hubOptions.ProxyHost.empty()) {
        THubConnecOptions proxy;
        proxy.FEnabled = true;
        proxy.FHost = hubOptions.ProxyHost;
        proxy.FPort = static_cast<std::uint16_t>(hubOptions.ProxyPort);
        proxy.FUsername = hubOptions.ProxyLogin;
        proxy.FPassword = proxyPassword;
        hub.SetProxy(proxy);
    }
    hub.SetUseSSL(hubOptions.Tls);
    hub.SetConnectTimeOut(ConnectTimeOutMs);
    if (env.Settings != nullptr) {
        hub.SetRequestTimeOut(HubRequestTimeOutMs(*env.Settings));
    }

    TCliListener listener(controller, options.Json);
    QEventLoop* waiting = nullptr;
    auto wake = [&waiting] {
        if (waiting != nullptr) {
            waiting->quit();
        }
    };
    TFirstProblem problem;
    bool everUp = false;
    bool devicesBuilt = false;
    bool following = false;
    std::chrono::milliseconds pause = FirstReconnectPause;
    QTimer reconnect;
    reconnect.setSingleShot(true);
    QObject::connect(&reconnect, &QTimer::timeout, [&hub] {
        if (!hub.Connected()) {
            hub.Connect();
        }
    });
    auto scheduleReconnect = [&] {
        if (!following || reconnect.isActive()) {
            return;
        }
        reconnect.start(pause);
        pause = std::min(pause * 2, LastReconnectPause);
    };

    hub.OnHubError = [&](TjqType type, const std::string& text) {
        if (!everUp || !following) {
            switch (type) {
            case jqtVerifyPeer:
                problem.Note("certificate rejected: " + text + " Fingerprint " +
                             hub.HubAdapter().Transport().RejectedFingerprint() +
                             " (--trust-certificate trusts it for this run)");
                break;
            case jqtAuStart:
            case jqtAuLogin:
                problem.Note("login refused: " + text);
                break;
            case jqtConnect:
            case jqtWSError:
            case jqtWSExcept:
                problem.Note("hub unreachable: " + text);
                break;
            default:
                return;
            }
            wake();
            return;
        }
        if (type == jqtConnect) {
            scheduleReconnect(); // the connection did not open again
        }
    };
    hub.OnHubIdentity = [&](const THubInfo& info) {
        if (const auto type = FindHubType(info.hd_type)) {
            hub.SetDevHubType(*type);
            return;
        }
        problem.Note("not a hub of an accepted type: " + hubOptions.Host + ":" +
                     std::to_string(hubOptions.Port) + " is \"" + info.hd_type + "\"");
        hub.Disconnect();
        wake();
    };
    hub.OnLinkState = [&](bool up) {
        if (up) {
            everUp = true;
            pause = FirstReconnectPause;
            listener.LinkNotice("connected", hub.GetPath(), hub.name());
            return;
        }
        listener.LinkNotice("disconnected", hub.GetPath(), hub.name());
        scheduleReconnect();
        if (!following) {
            wake();
        }
    };
    hub.OnDevicesBuilt = [&] {
        devicesBuilt = true;
        wake();
    };

    int exitCode = 0;
    std::unique_ptr<ITreeDevice> asSource(created.release());
    controller.AddAdapter(asSource);
    {
        QEventLoop loop;
        waiting = &loop;
        if (!devicesBuilt && !problem.Any()) {
            RunLoop(loop, Milliseconds(options.Seconds.value_or(60)));
        }
        waiting = nullptr;
    }
    if (CliInterrupted.load()) {
        exitCode = 130;
    } else if (problem.Any()) {
        std::cerr << "zonari-cli: " << problem.Text() << std::endl;
        exitCode = 1;
    } else if (!devicesBuilt) {
        std::cerr << "zonari-cli: hub unreachable: " << hubOptions.Host << ":" << hubOptions.Port
                  << " did not give its lines and devices in time" << std::endl;
        exitCode = 1;
    }

    if (exitCode == 0 && scan) {
        // Every hub line scanned at once: no search (the hub knows its devices), then the
        // loop types and one reading of every element.
        TScanSettings settings;
        settings.SearchLimit = std::chrono::milliseconds(0);
        settings.QuietAfterSearch = std::chrono::milliseconds(0);
        std::vector<std::unique_ptr<TLineScan>> scans;
        std::size_t running = 0;
        QEventLoop loop;
        for (const auto& child : hub.Childs()) {
            auto lineScan = std::make_unique<TLineScan>(controller, hub, child->TreeID(), settings);
            lineScan->OnFinished = [&running, &loop](bool) {
                if (--running == 0) {
                    loop.quit();
                }
            };
            scans.push_back(std::move(lineScan));
        }
        running = scans.size();
        for (auto& lineScan : scans) {
            lineScan->Start();
        }
        if (running > 0) {
            RunLoop(loop, std::nullopt);
        }
        std::vector<TDevice*> devices;
        for (auto& lineScan : scans) {
            lineScan->Stop();
            const auto found = lineScan->Devices();
            devices.insert(devices.end(), found.begin(), found.end());
        }
        if (CliInterrupted.load()) {
            exitCode = 130;
        }
        PrintTree(devices, options.Json,
                  [](const TDevice& device, TJson& obj) { obj["line"] = LineOf(device); });
    }
    if (exitCode == 0 && events && !CliInterrupted.load()) {
        following = true;
        listener.FPrintEvents = true;
        listener.LinkNotice("connected", hub.GetPath(), hub.name());
        QEventLoop loop;
        RunLoop(loop, eventSeconds > 0 ? std::optional(Milliseconds(eventSeconds)) : std::nullopt);
        following = false;
        reconnect.stop();
    }
    hub.OnHubError = nullptr;
    hub.OnHubIdentity = nullptr;
    hub.OnLinkState = nullptr;
    hub.OnDevicesBuilt = nullptr;
    listener.Remove();
    life.Close();
    life.Destroy();
    return exitCode;
}
