/*
 * Starts a hub simulator for the demo scenario, or adopts one started elsewhere, and turns its
 * address, login and certificate fingerprint into a hub data source. Start loads the scenario,
 * runs a THubSim with a self-signed TLS certificate and records the endpoint it got. Attach
 * records the same fields but takes host, port and fingerprint from the caller. MakeDataSource
 * reads only FEndpoint, so one of the two must have succeeded first. FSim owns a started simulator
 * for as long as this object lives.
 */
#include "DemoHub.h"

#include "SimHub.h"
#include "SimHubScenarioJson.h"
#include "hub/HubCertificates.h"
#include "hub/HubConfigTypes.h"
#include "hub/HubDataSource.h"
#include "hub/HubSettings.h"
#include "local/DemoLine.h"

#include <exception>

namespace {

// Opening the socket, TLS included; the hub dialog's connect test allows as much.
constexpr std::uint32_t ConnectTimeOutMs = 5000;

} // namespace

TDemoHub::TDemoHub() = default;

TDemoHub::~TDemoHub() = default;

// FEndpoint and FSim are written only after the simulator is listening, so a failed start leaves
// both as they were. Exceptions from reading the scenario or building the simulator end up as text
// in error.
bool TDemoHub::Start(const std::filesystem::path& bin, std::string& error) {
    try {
        const TSimHub scenario =
            LoadSimHubFile((DemoDataFolder(bin) / "sim" / "hub-demo.json").string());
        THubSimOptions options;
        options.FTls = THubSimOptions::TLS_SELF_SIGNED;
        // Held by unique_ptr so a simulator whose Start fails is destroyed on return.
        auto sim = std::make_unique<THubSim>(scenario, options);
        if (!sim->Start(&error)) {
            return false;
        }
        // Only FTls was changed, so the host is the default of THubSimOptions, and the port is the
        // one the simulator reports.
        FEndpoint.Host = options.FHost;
        FEndpoint.Port = sim->Port();
        FEndpoint.Login = scenario.FLogin;
        FEndpoint.Password = scenario.FPassword;
        FEndpoint.Fingerprint = sim->Fingerprint();
        FSim = std::move(sim);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// The scenario is read only for its login and password. Nothing here checks that a hub answers at
// host:port.
bool TDemoHub::Attach(const std::filesystem::path& bin, const std::string& host, int port,
                      const std::string& fingerprint, std::string& error) {
    try {
        const TSimHub scenario =
            LoadSimHubFile((DemoDataFolder(bin) / "sim" / "hub-demo.json").string());
        FEndpoint.Host = host;
        FEndpoint.Port = port;
        FEndpoint.Login = scenario.FLogin;
        FEndpoint.Password = scenario.FPassword;
        FEndpoint.Fingerprint = fingerprint;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// AddCert records the fingerprint for this host and port, and the entry it returns is the one
// Trust marks.
void TDemoHub::TrustForThisRun() const {
    auto& trusted = TUserTrustedCertificateList::Instance();
    trusted.Trust(trusted.AddCert(FEndpoint.Fingerprint, FEndpoint.Host, FEndpoint.Port));
}

std::unique_ptr<THubDataSource> TDemoHub::MakeDataSource(std::uint32_t id,
                                                         TIniSettings* settings) const {
    // Trusting first puts the certificate on the list before the controller connects the source.
    TrustForThisRun();
    auto hub = std::make_unique<THubDataSource>(id, nullptr);
    THubConnecOptions endpoint;
    endpoint.FHost = FEndpoint.Host;
    // The port is narrowed to 16 bits here.
    endpoint.FPort = static_cast<std::uint16_t>(FEndpoint.Port);
    endpoint.FUsername = FEndpoint.Login;
    endpoint.FPassword = FEndpoint.Password;
    hub->SetTCPConnect(endpoint);
    hub->SetUseSSL(true);
    hub->SetConnectTimeOut(ConnectTimeOutMs);
    // Without settings, the source keeps its own request time-out.
    if (settings != nullptr) {
        hub->SetRequestTimeOut(HubRequestTimeOutMs(*settings));
    }
    // The type the hub reports, as the hub dialog's connect test takes it.
    hub->OnHubIdentity = [source = hub.get()](const THubInfo& info) {
        if (const auto type = FindHubType(info.hd_type)) {
            source->SetDevHubType(*type);
        }
    };
    return hub;
}
