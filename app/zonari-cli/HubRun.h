#pragma once
// zonari-cli on a hub: the same start-up as on a line, the hub added as a data source,
// then a scan of every hub line and/or following events; a lost hub is tried again. The
// demo adds its simulated hub to the run on its line through THubCliSession.

#include "CliOptions.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class TCliListener;
class TDevice;
class TDeviceController;
class TIniSettings;

class THubCliSession {
public:
    THubCliSession(TCliHubOptions options, std::string password, std::string proxyPassword);
    ~THubCliSession();
    THubCliSession(const THubCliSession&) = delete;
    THubCliSession& operator=(const THubCliSession&) = delete;

    // Adds the hub to the controller and waits (at most `limit`) until its devices are in
    // the tree. Empty when they are, else the one line that says why not.
    std::string Open(TDeviceController& controller, TIniSettings* settings, TCliListener& listener,
                     std::chrono::milliseconds limit);
    // Reads every element of every device on every hub line once; the devices in tree order.
    std::vector<TDevice*> Scan(TDeviceController& controller);
    // Following: the link's changes are told, and why a lost hub does not come back (the
    // data source keeps trying it).
    void Follow(bool on);
    // Detaches from the data source before the controller releases it.
    void Close();

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// The hub's line id of a device behind a hub (the line it or its console is on).
std::uint32_t HubLineOf(const TDevice& device);

struct TCliScanHooks;

// Returns the process exit code. With hooks, the scanned devices go to them instead of
// being printed.
int RunCliOnHub(const TCliOptions& options, bool scan, bool events, double eventSeconds,
                const TCliScanHooks* hooks = nullptr);
