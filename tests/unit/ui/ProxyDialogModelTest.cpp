// The proxy dialog: fields follow the "used" tick, OK only while something differs from
// the options it was given, and a change undone disables OK again.

#include "ui/hubdialogs/ProxyDialogModel.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Host, user and password are in mixed case, so the cases can tell apart which fields are compared
// ignoring case.
THubConnecOptions Given() {
    THubConnecOptions options;
    options.FEnabled = true;
    options.FHost = "proxy.lan";
    options.FPort = 3128;
    options.FUsername = "Zonari";
    options.FPassword = "Secret";
    return options;
}

// The model starts with the given options as both the old and the current ones. Options whose
// FEnabled was never set give disabled fields, and OK stays off either way.
TEST(ProxyDialogModel, StartsWithTheGivenOptionsAndOkDisabled) {
    const TProxyDialogModel model(Given());
    EXPECT_TRUE(model.OldPrm().Equal(&model.curPrm()));
    EXPECT_EQ(model.curPrm().FHost, "proxy.lan");
    EXPECT_TRUE(model.FieldsEnabled());
    EXPECT_FALSE(model.OkEnabled());

    THubConnecOptions unused;
    unused.FPort = 3128;
    const TProxyDialogModel off(unused);
    EXPECT_FALSE(off.FieldsEnabled());
    EXPECT_FALSE(off.OkEnabled());
}

// Host and user are compared ignoring case, the password is not, and a change that is undone turns
// OK off again.
TEST(ProxyDialogModel, OkFollowsTheDifferenceFromTheGivenOptions) {
    struct TCase {
        const char* Name;
        std::function<void(TProxyDialogModel&)> Change;
        bool Ok;
        bool Fields;
    };
    const TCase cases[] = {
        {"unticked", [](auto& m) { m.SetUsed(false); }, true, false},
        {"ticked again",
         [](auto& m) {
             m.SetUsed(false);
             m.SetUsed(true);
         },
         false, true},
        {"other host", [](auto& m) { m.SetHost("other.lan"); }, true, true},
        {"host in capitals", [](auto& m) { m.SetHost("PROXY.LAN"); }, false, true},
        {"other port", [](auto& m) { m.SetPort(8080); }, true, true},
        {"port back",
         [](auto& m) {
             m.SetPort(8080);
             m.SetPort(3128);
         },
         false, true},
        {"user in small letters", [](auto& m) { m.SetLogin("zonari"); }, false, true},
        {"other user", [](auto& m) { m.SetLogin("admin"); }, true, true},
        {"password in small letters", [](auto& m) { m.SetPasswd("secret"); }, true, true},
        {"password back",
         [](auto& m) {
             m.SetPasswd("x");
             m.SetPasswd("Secret");
         },
         false, true},
    };
    // Each case starts from a new model, and none of them may change the old options.
    const THubConnecOptions given = Given();
    for (const TCase& c : cases) {
        TProxyDialogModel model(given);
        c.Change(model);
        EXPECT_EQ(model.OkEnabled(), c.Ok) << c.Name;
        EXPECT_EQ(model.FieldsEnabled(), c.Fields) << c.Name;
        EXPECT_TRUE(model.OldPrm().Equal(&given)) << c.Name;
    }
}

} // namespace
