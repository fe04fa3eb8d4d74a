// The hub dialog without widgets: add and edit mode, the reset, choosing a hub, when OK is
// enabled, the host the test gets, and what OK does after a test that passed.

#include "ui/hubdialogs/HubDialogModel.h"

#include "core/DeviceController.h"
#include "hub/HubDataSource.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a hub with the given id, host and port, a fixed login "Admin" and password "Secret", and
// an enabled proxy on proxy.lan:8080. These differ from the dialog's defaults (port 80, proxy off
// on 3128), so loading a hub shows up in every field. The second constructor argument is null
// here.
std::unique_ptr<THubDataSource> MakeHub(std::uint32_t id, const std::string& host,
                                        std::uint16_t port) {
    auto hub = std::make_unique<THubDataSource>(id, nullptr);
    THubConnecOptions endpoint;
    endpoint.FHost = host;
    endpoint.FPort = port;
    endpoint.FUsername = "Admin";
    endpoint.FPassword = "Secret";
    hub->SetTCPConnect(endpoint);
    THubConnecOptions proxy;
    proxy.FEnabled = true;
    proxy.FHost = "proxy.lan";
    proxy.FPort = 8080;
    hub->SetProxy(proxy);
    return hub;
}

// In add mode nothing has to be chosen first, so the fields and OK start enabled and stay enabled
// whatever is typed.
TEST(HubDialogModel, AddModeHasEveryFieldAndOkEnabled) {
    THubDialogModel model;
    EXPECT_FALSE(model.IsEdit());
    EXPECT_TRUE(model.FieldsEnabled());
    EXPECT_TRUE(model.OkEnabled());
    EXPECT_EQ(model.Port(), 80);
    EXPECT_FALSE(model.CurProxy().FEnabled);
    EXPECT_EQ(model.CurProxy().FPort, 3128);
    // Changes in add mode leave OK alone.
    model.SetLogin("x");
    model.SetPort(1);
    EXPECT_TRUE(model.OkEnabled());
}

// Runs once per mode. In edit mode the hub's port 8443 is loaded first, yet ticking SSL still
// forces 443 and unticking forces 80, overriding a typed 1234 or 5555.
TEST(HubDialogModel, TickingSslSetsThePortWhateverWasTyped) {
    for (const bool edit : {false, true}) {
        auto hub = MakeHub(1, "10.0.0.5", 8443);
        THubDialogModel model;
        if (edit) {
            model.BeginEdit({hub.get()});
            model.SelectHub(0);
        }
        model.SetPort(1234);
        model.SetUseSSL(true);
        // Streaming the flag labels a failure with the mode that produced it.
        EXPECT_EQ(model.Port(), 443) << edit;
        model.SetPort(5555);
        model.SetUseSSL(false);
        EXPECT_EQ(model.Port(), 80) << edit;
    }
}

TEST(HubDialogModel, EditModeStartsResetAndChoosingAHubTakesItsSettings) {
    auto first = MakeHub(1, "10.0.0.5", 8443);
    auto second = MakeHub(2, "10.0.0.6", 80);
    THubDialogModel model;
    // Text typed before BeginEdit is gone afterwards (Host() is empty), so BeginEdit resets every
    // field as well as switching mode.
    model.SetHost("typed before");
    model.BeginEdit({first.get(), second.get()});
    EXPECT_TRUE(model.IsEdit());
    // Each item reads "KT80-HUB [host:port]", in the order the hubs were passed, so index 0 is the
    // first hub.
    EXPECT_EQ(model.HubItems(),
              (std::vector<std::string>{"KT80-HUB [10.0.0.5:8443]", "KT80-HUB [10.0.0.6:80]"}));
    // After BeginEdit nothing is chosen: the index is -1, there is no hub, and both the fields and
    // OK are off until the user picks one.
    EXPECT_EQ(model.SelectedIndex(), -1);
    EXPECT_EQ(model.SelectedHub(), nullptr);
    EXPECT_FALSE(model.FieldsEnabled());
    EXPECT_FALSE(model.OkEnabled());
    EXPECT_EQ(model.Host(), "");
    EXPECT_EQ(model.Port(), 80);

    // Choosing a hub loads its port, login, password and proxy into the fields, but OK stays off
    // because nothing differs from the hub yet.
    model.SelectHub(0);
    EXPECT_EQ(model.SelectedHub(), first.get());
    EXPECT_TRUE(model.FieldsEnabled());
    EXPECT_FALSE(model.OkEnabled());
    EXPECT_EQ(model.Port(), 8443);
    EXPECT_EQ(model.Login(), "Admin");
    EXPECT_EQ(model.Passwd(), "Secret");
    EXPECT_TRUE(model.CurProxy().Equal(&first->Proxy()));

    // Choosing none resets everything, the proxy to an unused one on 3128.
    model.SetPasswd("changed");
    // The password changed just before is dropped as well, and the dialog returns to the state it
    // had right after BeginEdit.
    model.SelectHub(-1);
    EXPECT_EQ(model.SelectedHub(), nullptr);
    EXPECT_FALSE(model.FieldsEnabled());
    EXPECT_FALSE(model.OkEnabled());
    EXPECT_EQ(model.Login(), "");
    EXPECT_EQ(model.Passwd(), "");
    EXPECT_FALSE(model.UseSSL());
    EXPECT_FALSE(model.CurProxy().FEnabled);
    EXPECT_EQ(model.CurProxy().FHost, "");
    EXPECT_EQ(model.CurProxy().FPort, 3128);
}

TEST(HubDialogModel, EditModeEnablesOkExactlyOnARealChange) {
    struct TCase {
        const char* Name;
        std::function<void(THubDialogModel&)> Change;
        bool Ok;
    };
    // otherProxy differs from the hub's proxy only in its port (3128 against 8080).
    // sameProxyInCapitals differs only in the letter case of the host, which must not count as a
    // change.
    THubConnecOptions otherProxy;
    otherProxy.FEnabled = true;
    otherProxy.FHost = "proxy.lan";
    otherProxy.FPort = 3128;
    THubConnecOptions sameProxyInCapitals;
    sameProxyInCapitals.FEnabled = true;
    sameProxyInCapitals.FHost = "PROXY.LAN";
    sameProxyInCapitals.FPort = 8080;
    // The login is compared without regard to case ("admin" and "ADMIN" leave OK off). The
    // password is compared exactly ("secret" turns OK on). A value changed and then set back
    // counts as no change.
    const TCase cases[] = {
        {"nothing", [](auto&) {}, false},
        {"login in small letters", [](auto& m) { m.SetLogin("admin"); }, false},
        {"login in capitals", [](auto& m) { m.SetLogin("ADMIN"); }, false},
        {"other login", [](auto& m) { m.SetLogin("operator"); }, true},
        {"password in small letters", [](auto& m) { m.SetPasswd("secret"); }, true},
        {"password typed again", [](auto& m) { m.SetPasswd("Secret"); }, false},
        {"password changed and back",
         [](auto& m) {
             m.SetPasswd("x");
             m.SetPasswd("Secret");
         },
         false},
        {"other port", [](auto& m) { m.SetPort(8444); }, true},
        {"port back",
         [](auto& m) {
             m.SetPort(8444);
             m.SetPort(8443);
         },
         false},
        {"SSL ticked", [](auto& m) { m.SetUseSSL(true); }, true},
        {"SSL ticked, port typed back",
         [](auto& m) {
             // Ticking SSL forces port 443, and typing 8443 back restores the port. SSL itself
             // still differs from the hub, so OK stays on.
             m.SetUseSSL(true);
             m.SetPort(8443);
         },
         true},
        {"other proxy", [&](auto& m) { m.SetProxy(otherProxy); }, true},
        {"same proxy, host in capitals", [&](auto& m) { m.SetProxy(sameProxyInCapitals); }, false},
    };
    // A new hub and model per case keep one case's changes from reaching the next.
    for (const TCase& c : cases) {
        auto hub = MakeHub(1, "10.0.0.5", 8443);
        THubDialogModel model;
        model.BeginEdit({hub.get()});
        model.SelectHub(0);
        c.Change(model);
        EXPECT_EQ(model.OkEnabled(), c.Ok) << c.Name;
    }
}

TEST(HubDialogModel, TheTestedHostIsTheChosenHubsOrTheTrimmedField) {
    THubDialogModel add;
    // In add mode the tested host is the Host field trimmed of spaces and tabs at both ends, so a
    // field holding only whitespace gives "".
    add.SetHost("  hub.lan \t");
    EXPECT_EQ(add.TargetHost(), "hub.lan");
    add.SetHost(" \t ");
    EXPECT_EQ(add.TargetHost(), "");

    auto hub = MakeHub(1, "10.0.0.5", 8443);
    THubDialogModel edit;
    edit.BeginEdit({hub.get()});
    EXPECT_EQ(edit.TargetHost(), ""); // nothing chosen: no host
    edit.SelectHub(0);
    // Once a hub is chosen in edit mode, the Host field is ignored and the tested host is the
    // chosen hub's stored host.
    edit.SetHost("ignored");
    EXPECT_EQ(edit.TargetHost(), "10.0.0.5");
}

// Fixture holding a real TDeviceController, for the tests that add hubs through the model.
class HubDialogModelAdd : public ::testing::Test {
protected:
    // Adds a hub under a free id taken from the controller. The raw pointer is read before the
    // unique_ptr is handed to AddAdapter, and the EXPECT checks that the controller accepted the
    // hub.
    THubDataSource* Added(const std::string& host, std::uint16_t port) {
        auto hub = MakeHub(controller.GetFreeId(), host, port);
        THubDataSource* added = hub.get();
        EXPECT_TRUE(controller.AddAdapter(hub));
        return added;
    }
    // Closed ports on loopback: the hubs added try to connect and fail quietly.
    TDeviceController controller;
};

TEST_F(HubDialogModelAdd, AddModeAddsAConfiguredHubAndRefusesTheSameHostAndPortAgain) {
    THubDialogModel model;
    // The padded host is stored trimmed, as the FHost check below shows. SSL is ticked before port
    // 9 is typed because ticking SSL sets the port to 443.
    model.SetHost(" 127.0.0.1 ");
    model.SetUseSSL(true);
    model.SetPort(9);
    model.SetLogin("admin");
    model.SetPasswd("demo");
    THubConnecOptions proxy;
    proxy.FEnabled = true;
    proxy.FHost = "127.0.0.1";
    proxy.FPort = 3128;
    model.SetProxy(proxy);
    // The new hub's name comes from the type passed here and the host:port, and HubExists is false
    // because no hub had that address.
    const auto first = model.AddHub(controller, htKT80Web);
    EXPECT_FALSE(first.HubExists);
    EXPECT_EQ(first.Name, "KT80-WEB [127.0.0.1:9]");
    const auto hubs = ControllerHubs(controller);
    ASSERT_EQ(hubs.size(), 1u);
    const THubDataSource* hub = hubs[0];
    EXPECT_EQ(hub->DevHubType(), htKT80Web);
    EXPECT_EQ(hub->TCPConnect().FHost, "127.0.0.1");
    EXPECT_EQ(hub->TCPConnect().FPort, 9);
    EXPECT_EQ(hub->TCPConnect().FUsername, "admin");
    EXPECT_EQ(hub->TCPConnect().FPassword, "demo");
    EXPECT_TRUE(hub->UseSSL());
    EXPECT_TRUE(hub->Proxy().Equal(&proxy));

    // A second add with the same host and port is refused. It reports the existing hub's name and
    // leaves the controller with one hub.
    const auto again = model.AddHub(controller, htKT80Web);
    EXPECT_TRUE(again.HubExists);
    EXPECT_EQ(again.Name, "KT80-WEB [127.0.0.1:9]");
    EXPECT_EQ(ControllerHubs(controller).size(), 1u);
}

TEST_F(HubDialogModelAdd, EditingAHubReplacesItAndKeepsItsName) {
    THubDataSource* old = Added("127.0.0.1", 9);
    // The old id is kept to show that the edit puts a new adapter in place instead of changing the
    // old one.
    const std::int32_t oldId = old->AdapterID();
    THubDialogModel model;
    model.BeginEdit(ControllerHubs(controller));
    model.SelectHub(0);
    model.SetPasswd("new");
    // A changed password turns OK on; the rest needs an edit that counts as a change, so the test
    // stops here otherwise.
    ASSERT_TRUE(model.OkEnabled());
    const auto result = model.AddHub(controller, htKT80Hub);
    EXPECT_FALSE(result.HubExists);
    const auto hubs = ControllerHubs(controller);
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_NE(hubs[0]->AdapterID(), oldId);
    EXPECT_EQ(hubs[0]->name(), "KT80-HUB [127.0.0.1:9]");
    EXPECT_EQ(hubs[0]->TCPConnect().FPassword, "new");
    EXPECT_EQ(hubs[0]->TCPConnect().FUsername, "Admin");
    EXPECT_EQ(model.SelectedHub(), nullptr); // the old one is gone
}

TEST_F(HubDialogModelAdd, EditingAHubOntoAnotherOnesPortIsRefused) {
    Added("127.0.0.1", 9);
    Added("127.0.0.1", 7);
    THubDialogModel model;
    model.BeginEdit(ControllerHubs(controller));
    model.SelectHub(1);
    // Moving the hub on port 7 onto port 9 collides with the first hub. AddHub reports that hub's
    // name, both hubs stay unchanged, and the edited hub stays chosen.
    model.SetPort(9);
    const auto result = model.AddHub(controller, htKT80Hub);
    EXPECT_TRUE(result.HubExists);
    EXPECT_EQ(result.Name, "KT80-HUB [127.0.0.1:9]");
    const auto hubs = ControllerHubs(controller);
    ASSERT_EQ(hubs.size(), 2u);
    EXPECT_EQ(hubs[1]->TCPConnect().FPort, 7);
    EXPECT_EQ(model.SelectedHub(), hubs[1]);
}

} // namespace
