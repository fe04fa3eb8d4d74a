// The hub data source's rules that need no hub: its name, what it offers the line
// dialogs, and the settings it refuses while connected.

#include "hub/HubDataSource.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Checks THubDataSource rules that need no running hub: its ids and type, a display name built
// from hub type, host and port, the line types and protocols it offers, and the line operations it
// refuses. Connect marks the source connected even when nothing answers. While it is connected,
// the endpoint, proxy and SSL setters throw a fixed text naming the parameter, and after
// Disconnect they take effect again. Endpoint builds connection options for a host and port with
// the admin user.
THubConnecOptions Endpoint(const char* host, std::uint16_t port) {
    THubConnecOptions o;
    o.FHost = host;
    o.FPort = port;
    o.FUsername = "admin";
    return o;
}

// A new source is in state CS_UNKNOWN, with the proxy off on port 3128. Its name is the hub type
// name followed by host:port in brackets.
TEST(HubDataSourceRules, NameTypeAndOffers) {
    THubDataSource hub(4, nullptr);
    EXPECT_EQ(hub.TreeID(), 4u);
    EXPECT_EQ(hub.AdapterID(), 4);
    EXPECT_EQ(hub.adpterType(), AT_HUB);
    EXPECT_EQ(hub.getConnectState(), CS_UNKNOWN);
    EXPECT_FALSE(hub.Proxy().FEnabled);
    EXPECT_EQ(hub.Proxy().FPort, 3128);
    hub.SetTCPConnect(Endpoint("10.0.0.5", 80));
    hub.SetDevHubType(htKT80Web);
    EXPECT_EQ(hub.name(), "KT80-WEB [10.0.0.5:80]");

    // It offers only preset lines, takes PT_VeltaPro but not PT_Velta2 on them, and refuses to add
    // COM lines, report line info, or save or load settings.
    EXPECT_TRUE(hub.IsSupportedLineType(LT_Preset));
    EXPECT_FALSE(hub.IsSupportedLineType(LT_RS));
    EXPECT_TRUE(hub.IsSupportedProtocol(LT_Preset, PT_VeltaPro));
    EXPECT_FALSE(hub.IsSupportedProtocol(LT_Preset, PT_Velta2));
    EXPECT_TRUE(hub.IsSafeReadEvent(LT_RS, PT_Velta));
    EXPECT_FALSE(hub.IsSupportNoReadEvent(LT_RS, PT_Velta));
    EXPECT_TRUE(hub.GetPresetLineList().empty());
    EXPECT_FALSE(hub.AddComLine(1, PT_Velta, 9600, true));
    TLineInfo info;
    EXPECT_FALSE(hub.GetLineInfo(1, info));
    ITreeDevice::TJson obj;
    EXPECT_FALSE(hub.saveParamToJson(obj));
    EXPECT_FALSE(hub.saveLineToJson(obj));
    EXPECT_FALSE(hub.loadLineFromJson(obj));
    EXPECT_EQ(hub.ChildCount(), 0u);
}

TEST(HubDataSourceRules, SettingsAreRefusedWhileConnected) {
    THubDataSource hub(2, nullptr);
    hub.SetTCPConnect(Endpoint("127.0.0.1", 1));
    // Connecting counts even when the socket cannot open.
    EXPECT_TRUE(hub.Connect());
    EXPECT_TRUE(hub.Connected());
    // No hub type was set here, so the name shows KT80-HUB.
    const std::string prefix = "Err001: KT80-HUB [127.0.0.1:1] is connected!\rParameter ";
    const struct {
        std::function<void()> set;
        std::string parameter;
    } cases[] = {
        {[&] { hub.SetTCPConnect(Endpoint("h", 2)); }, "TCPConnect"},
        {[&] { hub.SetProxy(THubConnecOptions()); }, "Proxy"},
        {[&] { hub.SetUseSSL(true); }, "SSL"},
    };
    for (const auto& c : cases) {
        try {
            c.set();
            ADD_FAILURE() << c.parameter << " was taken";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), prefix + c.parameter + " can't by changed!");
        }
    }
    // The refused setter left the endpoint unchanged.
    EXPECT_EQ(hub.TCPConnect().FHost, "127.0.0.1");
    hub.Disconnect();
    EXPECT_FALSE(hub.Connected());
    hub.SetUseSSL(true);
    EXPECT_TRUE(hub.UseSSL());
}

} // namespace
