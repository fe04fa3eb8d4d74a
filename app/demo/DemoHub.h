#pragma once
// The demo's network hub: velta-sim's hub of sim/hub-demo.json (in the program folder)
// served over TLS in this process with a self-signed certificate, that certificate trusted
// for its host and port for this run only (the trusted list lives in memory). zonari and
// zonari-cli add it beside the demo line.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class THubDataSource;
class THubSim;
class TIniSettings;

struct TDemoHubEndpoint {
    std::string Host;
    int Port = 0;
    std::string Login;
    std::string Password;
    std::string Fingerprint; // MD5 of the certificate served, "AB:CD:..."
};

class TDemoHub {
public:
    TDemoHub();
    ~TDemoHub();
    TDemoHub(const TDemoHub&) = delete;
    TDemoHub& operator=(const TDemoHub&) = delete;

    // Serves the hub of sim/hub-demo.json (beside the program, or in the shared data folder
    // of an installed one) on a free loopback port. False with the
    // reason in `error` when the scenario cannot be read or the hub cannot listen.
    bool Start(const std::filesystem::path& bin, std::string& error);
    // Takes a velta-sim hub serving sim/hub-demo.json over TLS at host:port, started by
    // hand, instead of serving one; its login comes from the scenario. False with the
    // reason in `error` when the scenario cannot be read.
    bool Attach(const std::filesystem::path& bin, const std::string& host, int port,
                const std::string& fingerprint, std::string& error);
    // Where and how to reach it; empty before Start or Attach succeeded.
    const TDemoHubEndpoint& Endpoint() const { return FEndpoint; }
    // Puts its certificate on the trusted list for its host and port.
    void TrustForThisRun() const;
    // A hub data source that logs in to it over TLS, its certificate trusted; the caller
    // adds it to the controller, which connects it. `settings` gives the request time-out.
    std::unique_ptr<THubDataSource> MakeDataSource(std::uint32_t id, TIniSettings* settings) const;

private:
    std::unique_ptr<THubSim> FSim;
    TDemoHubEndpoint FEndpoint;
};
