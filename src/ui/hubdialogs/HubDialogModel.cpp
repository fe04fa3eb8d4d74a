/*
 * Holds the hub dialog's state without widgets. In add mode OK is enabled from the start. In edit
 * mode, choosing a hub loads its connection settings, and every setter recomputes OK by comparing
 * the fields with that hub. AddHub builds a new hub data source from the fields and gives it to
 * the controller, first deleting the chosen hub in edit mode. BeginEdit comes before SelectHub,
 * and AddHub comes after a passed connect test.
 */
#include "ui/hubdialogs/HubDialogModel.h"

#include "common/TextUtils.h"
#include "core/DeviceController.h"
#include "hub/HubDataSource.h"
#include "ui/linedialogs/LineDialogModel.h"

#include <memory>

std::vector<THubDataSource*> ControllerHubs(const TDeviceController& controller) {
    std::vector<THubDataSource*> hubs;
    for (ITreeDevice* adapter : ControllerAdapters(controller)) {
        // Only adapters that are hub data sources are kept, in the controller's order.
        if (auto* hub = dynamic_cast<THubDataSource*>(adapter)) {
            hubs.push_back(hub);
        }
    }
    return hubs;
}

THubDialogModel::THubDialogModel() {
    FCurProxy.FPort = DefaultProxyPort;
    FOldProxy.FPort = DefaultProxyPort;
}

void THubDialogModel::BeginEdit(std::vector<THubDataSource*> hubs) {
    FIsEdit = true;
    FHubs = std::move(hubs);
    Reset();
}

std::vector<std::string> THubDialogModel::HubItems() const {
    std::vector<std::string> items;
    for (const THubDataSource* hub : FHubs) {
        items.push_back(hub->name());
    }
    return items;
}

THubDataSource* THubDialogModel::SelectedHub() const {
    if (!FIsEdit || FSelected < 0 || FSelected >= static_cast<int>(FHubs.size())) {
        return nullptr;
    }
    return FHubs[static_cast<std::size_t>(FSelected)];
}

void THubDialogModel::Reset() {
    FSelected = -1;
    FHost.clear();
    FPort = DefaultPort;
    FLogin.clear();
    FPasswd.clear();
    FSSL = false;
    FCurProxy.Clear();
    FCurProxy.FPort = DefaultProxyPort;
    // The proxy fields are cleared, but FOldProxy keeps the last chosen hub's proxy until another
    // hub is selected. In edit mode, OK stays off while no hub is chosen.
    FOkEnabled = false;
}

void THubDialogModel::SelectHub(int index) {
    if (!FIsEdit) {
        return;
    }
    if (index < 0 || index >= static_cast<int>(FHubs.size())) {
        Reset();
        return;
    }
    FSelected = index;
    const THubDataSource& hub = *FHubs[static_cast<std::size_t>(index)];
    // The old copy is the baseline that CheckChanged compares the current proxy with.
    FCurProxy.Assign(&hub.Proxy());
    FOldProxy.Assign(&hub.Proxy());
    FLogin = hub.TCPConnect().FUsername;
    FPasswd = hub.TCPConnect().FPassword;
    FSSL = hub.UseSSL();
    FPort = hub.TCPConnect().FPort;
    // The fields now equal the hub's, so OK stays off until something differs.
    FOkEnabled = false;
}

void THubDialogModel::SetPort(std::int32_t port) {
    FPort = port;
    CheckChanged();
}

void THubDialogModel::SetLogin(std::string login) {
    FLogin = std::move(login);
    CheckChanged();
}

void THubDialogModel::SetPasswd(std::string passwd) {
    FPasswd = std::move(passwd);
    CheckChanged();
}

void THubDialogModel::SetUseSSL(bool on) {
    FSSL = on;
    // Switching SSL replaces any typed port. For example, port 8080 followed by SSL on gives 443.
    FPort = on ? SslPort : DefaultPort;
    CheckChanged();
}

void THubDialogModel::SetProxy(const THubConnecOptions& proxy) {
    FCurProxy.Assign(&proxy);
    CheckChanged();
}

void THubDialogModel::CheckChanged() {
    const THubDataSource* hub = SelectedHub();
    if (hub == nullptr) {
        return; // add mode, or nothing chosen: OK stays as it is
    }
    const THubConnecOptions& was = hub->TCPConnect();
    // The login is compared ignoring ASCII case, and every other field exactly. For example,
    // editing "Admin" to "admin" leaves OK off.
    FOkEnabled = FPort != was.FPort || !SameTextIgnoringAsciiCase(FLogin, was.FUsername) ||
                 FPasswd != was.FPassword || FSSL != hub->UseSSL() || !FCurProxy.Equal(&FOldProxy);
}

std::string THubDialogModel::TargetHost() const {
    if (const THubDataSource* hub = SelectedHub()) {
        return std::string(TrimBlanks(hub->TCPConnect().FHost));
    }
    return std::string(TrimBlanks(FHost));
}

THubDialogModel::TAddResult THubDialogModel::AddHub(TDeviceController& controller, EHubTypes type) {
    auto hub = std::make_unique<THubDataSource>(controller.GetFreeId(), nullptr);
    hub->SetDevHubType(type);
    THubConnecOptions endpoint;
    endpoint.FHost = TargetHost();
    endpoint.FPort = static_cast<std::uint16_t>(FPort);
    endpoint.FUsername = FLogin;
    endpoint.FPassword = FPasswd;
    hub->SetTCPConnect(endpoint);
    hub->SetUseSSL(FSSL);
    hub->SetProxy(FCurProxy);
    const std::string name = hub->name();

    // In edit mode this is the hub being replaced; in add mode it is null.
    THubDataSource* replaced = SelectedHub();
    // The same hub changed in place keeps its name: it is no duplicate of itself.
    const bool sameHub = replaced != nullptr && SameTextIgnoringAsciiCase(replaced->name(), name);
    if (!sameHub && controller.HubExists(name)) {
        // The new hub is not added, and it is destroyed with its unique_ptr on return.
        return {true, name};
    }
    if (replaced != nullptr) {
        // The controller releases it: forget it first.
        const std::int32_t id = replaced->AdapterID();
        // The hub is removed from the list and the selection is cleared before the controller
        // deletes it, so the model keeps no pointer to a released hub.
        std::erase(FHubs, replaced);
        FSelected = -1;
        controller.deleteAdapter(id);
    }
    controller.AddAdapter(hub);
    return {false, name};
}
