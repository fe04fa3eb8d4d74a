#pragma once
// The hub dialog without widgets: add mode (a new hub by host) or edit mode (one of the
// added hubs, chosen from a list), the fields, when OK is enabled, what the connect test
// is given, and what OK does once the test has passed.

#include "hub/HubConfigTypes.h"
#include "hub/HubConnecOptions.h"

#include <cstdint>
#include <string>
#include <vector>

class ITreeDevice;
class TDeviceController;
class THubDataSource;

class THubDialogModel {
public:
    static constexpr std::int32_t DefaultPort = 80;
    static constexpr std::int32_t SslPort = 443;
    static constexpr std::uint16_t DefaultProxyPort = 3128;
    static constexpr std::uint32_t TestTimeOutMs = 5000;

    // Add mode: every field enabled, OK enabled.
    THubDialogModel();

    // Edit mode over the hubs in display order; nothing chosen yet (reset).
    void BeginEdit(std::vector<THubDataSource*> hubs);
    bool IsEdit() const { return FIsEdit; }
    std::vector<std::string> HubItems() const;
    // -1 (or any index out of the list) resets; otherwise the fields take the hub's settings.
    void SelectHub(int index);
    int SelectedIndex() const { return FSelected; }
    THubDataSource* SelectedHub() const;

    const std::string& Host() const { return FHost; }
    std::int32_t Port() const { return FPort; }
    const std::string& Login() const { return FLogin; }
    const std::string& Passwd() const { return FPasswd; }
    bool UseSSL() const { return FSSL; }
    const THubConnecOptions& CurProxy() const { return FCurProxy; }

    void SetHost(std::string host) { FHost = std::move(host); }
    void SetPort(std::int32_t port);
    void SetLogin(std::string login);
    void SetPasswd(std::string passwd);
    // Also sets the port: 443 with SSL, 80 without.
    void SetUseSSL(bool on);
    // The proxy dialog closed with OK.
    void SetProxy(const THubConnecOptions& proxy);

    // Edit mode: the port, login, password and SSL fields only once a hub is chosen.
    bool FieldsEnabled() const { return !FIsEdit || SelectedHub() != nullptr; }
    bool OkEnabled() const { return FOkEnabled; }

    // The host the test and the new hub use: the chosen hub's in edit mode, else the host
    // field, blanks trimmed; empty means "no host".
    std::string TargetHost() const;

    // After a test that passed: makes the hub data source and adds it to the controller,
    // in edit mode in place of the chosen hub. HubExists: a hub of that name is there
    // already (the name is given), nothing changed.
    struct TAddResult {
        bool HubExists = false;
        std::string Name;
    };
    TAddResult AddHub(TDeviceController& controller, EHubTypes type);

private:
    void Reset();
    void CheckChanged();

    bool FIsEdit = false;
    std::vector<THubDataSource*> FHubs;
    int FSelected = -1;
    std::string FHost;
    std::int32_t FPort = DefaultPort;
    std::string FLogin, FPasswd;
    bool FSSL = false;
    THubConnecOptions FCurProxy;
    THubConnecOptions FOldProxy;
    bool FOkEnabled = true;
};

// The hub data sources among the controller's data sources, in display order.
std::vector<THubDataSource*> ControllerHubs(const TDeviceController& controller);
