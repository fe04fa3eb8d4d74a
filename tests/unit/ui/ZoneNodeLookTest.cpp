// What the zone selection window shows for a node: icons by kind, column 1's text, icon
// and click action, the file-dialog filter and the data-source error box.

#include "ui/zones/ZoneNodeLook.h"

#include "ui/zones/AdapterErrorText.h"
#include "ui/zones/FileFilter.h"

#include <gtest/gtest.h>

namespace {

// Data source and line kinds map to fixed icon names, and RS and preset lines share the COM icon.
TEST(ZoneNodeLook, IconNamesByKind) {
    EXPECT_EQ(DataSourceIconName(AT_LOCAL), "ICON_SYSTEM");
    EXPECT_EQ(DataSourceIconName(AT_HUB), "ICON_HUB");
    EXPECT_EQ(LineIconName(LT_Ethernet), "ICON_ETHERNET");
    EXPECT_EQ(LineIconName(LT_RS), "ICON_COM");
    EXPECT_EQ(LineIconName(LT_Preset), "ICON_COM");
    // Types 0, 37 and 90 get their own numbered icon, while 91, 255 and −1 all fall back to the
    // type-90 icon.
    const std::pair<std::int32_t, const char*> devices[] = {
        {0, "DEVICE_ICON_0"},   {37, "DEVICE_ICON_37"}, {90, "DEVICE_ICON_90"},
        {91, "DEVICE_ICON_90"}, {-1, "DEVICE_ICON_90"}, {255, "DEVICE_ICON_90"}};
    for (const auto& [type, name] : devices) {
        EXPECT_EQ(DeviceIconName(type), name) << type;
    }
    // Element types without an icon, such as 4 and 2045, give an empty name.
    const std::pair<std::uint16_t, const char*> elements[] = {
        {3, "ICON_ZONARI"}, {9, "ICON_RELAY"}, {8, "ICON_READER"},
        {30, "ICON_LINK"},  {4, ""},           {2045, ""}};
    for (const auto& [type, name] : elements) {
        EXPECT_EQ(ElementIconName(type), name) << type;
    }
}

// ZoneStatus turns one node's kind and state into the status column's text, text argument, icon,
// animation frame and click action.
TEST(ZoneNodeLook, StatusColumnByKindAndState) {
    struct TCase {
        const char* Name;
        TZoneStatusInput In;
        EZoneStatusText Text;
        int Arg;
        EZoneStatusIcon Icon;
        int Frame;
        EZoneStatusAction Action;
    };
    // A hub is an adapter-level node with Hub set; only when it is lost does it offer a reconnect.
    auto hub = [](bool lost) {
        TZoneStatusInput in;
        in.Level = TEL_Adapter;
        in.Hub = true;
        in.Lost = lost;
        return in;
    };
    auto line = [](ELineSearchState state, bool fast, std::uint8_t progress, bool lost = false) {
        TZoneStatusInput in;
        in.Level = TEL_Line;
        in.LineSearch = state;
        in.FastSearchSupport = fast;
        in.Progress = progress;
        in.Lost = lost;
        return in;
    };
    auto device = [](EDeviceElementSeachState state, std::uint8_t progress, std::uint8_t animation,
                     bool lost = false) {
        TZoneStatusInput in;
        in.Level = TEL_Device;
        in.DeviceSearch = state;
        in.Progress = progress;
        in.Animation = animation;
        in.Lost = lost;
        return in;
    };
    // A lost adapter that is not a hub shows nothing, unlike a lost hub.
    TZoneStatusInput local;
    local.Level = TEL_Adapter;
    local.Lost = true;
    // An element node shows nothing even with a device search state set.
    TZoneStatusInput element;
    element.Level = TEL_Param;
    element.DeviceSearch = dessMustSearch;

    // Lost clears the column whatever the state. Fast search support only decides the action. The
    // expected frames match the counter taken modulo 8: progress 21 → 5 and 8 → 0, animation 11 →
    // 3 and 15 → 7. Reading states keeps the frame but drops the text argument.
    const TCase cases[] = {
        {"lost hub", hub(true), ZST_None, 0, ZSI_Reconnect, 0, ZSA_Connect},
        {"hub", hub(false), ZST_None, 0, ZSI_None, 0, ZSA_None},
        {"lost local source", local, ZST_None, 0, ZSI_None, 0, ZSA_None},
        {"fast search", line(LSS_FASTSEARCH, true, 21), ZST_AddressCount, 21, ZSI_Animation, 5,
         ZSA_StopFastSearch},
        {"fast search, no support", line(LSS_FASTSEARCH, false, 8), ZST_AddressCount, 8,
         ZSI_Animation, 0, ZSA_None},
        {"base search", line(LSS_BASESEARCH, true, 0), ZST_None, 0, ZSI_Search, 0,
         ZSA_StartFastSearch},
        {"base search, no support", line(LSS_BASESEARCH, false, 0), ZST_None, 0, ZSI_Search, 0,
         ZSA_None},
        {"line unknown", line(LSS_UNKNOWN, true, 0), ZST_None, 0, ZSI_None, 0, ZSA_None},
        {"lost line", line(LSS_FASTSEARCH, true, 9, true), ZST_None, 0, ZSI_None, 0, ZSA_None},
        {"must search", device(dessMustSearch, 0, 0), ZST_None, 0, ZSI_Search, 0,
         ZSA_RefreshElements},
        {"searched", device(dessSearched, 0, 0), ZST_None, 0, ZSI_Search, 0, ZSA_ForceRefresh},
        {"in search", device(dessInSearch, 4, 11), ZST_LoopType, 4, ZSI_Animation, 3, ZSA_None},
        {"reading states", device(dessParamUpd, 4, 15), ZST_LoopState, 0, ZSI_Animation, 7,
         ZSA_None},
        {"static", device(dessStatick, 0, 0), ZST_None, 0, ZSI_None, 0, ZSA_None},
        {"lost device", device(dessMustSearch, 0, 0, true), ZST_None, 0, ZSI_None, 0, ZSA_None},
        {"element", element, ZST_None, 0, ZSI_None, 0, ZSA_None},
    };
    for (const TCase& c : cases) {
        const TZoneStatus status = ZoneStatus(c.In);
        EXPECT_EQ(status.Text, c.Text) << c.Name;
        EXPECT_EQ(status.TextArg, c.Arg) << c.Name;
        EXPECT_EQ(status.Icon, c.Icon) << c.Name;
        EXPECT_EQ(status.Frame, c.Frame) << c.Name;
        EXPECT_EQ(status.Action, c.Action) << c.Name;
    }
}

// Each "name|patterns" pair becomes "name (patterns)", with ';' between patterns turned into
// spaces, and pairs are joined by ";;". Text without '|' gives an empty filter.
TEST(ZoneFileFilter, CatalogueFormBecomesTheDialogsForm) {
    EXPECT_EQ(DialogFileFilter("Файл сохранённой конфигурации|*.json"),
              "Файл сохранённой конфигурации (*.json)");
    EXPECT_EQ(DialogFileFilter("Config|*.json;*.cfg|All|*"), "Config (*.json *.cfg);;All (*)");
    EXPECT_EQ(DialogFileFilter("no pattern"), "");
}

TEST(ZoneAdapterError, TextByErrorAndSource) {
    const std::string notHub = "Устройство по адресу [%s] не является \"%s\"!";
    // Returns a blank string for every code but 10061, and on a blank the unclassified case falls
    // back to the raw message.
    auto translate = [](std::uint32_t code) {
        return code == 10061 ? std::string("refused") : std::string(" ");
    };
    struct TCase {
        const char* Name;
        TAdapterErrorInput In;
        std::string Text;
    };
    // Error 56 fills the format's two %s with the address and the hub name only when the fourth
    // field names a hub; otherwise it is written as code:address. Other errors are prefixed with
    // the source and a carriage return, and with no source only the message remains.
    const TCase cases[] = {
        {"not a hub, from a hub",
         {56, "10.0.0.5", "KT80-HUB [10.0.0.5:80]", "KT80-HUB"},
         "Устройство по адресу [10.0.0.5] не является \"KT80-HUB\"!"},
        {"not a hub, from another source", {56, "10.0.0.5", "local", std::nullopt}, "56:10.0.0.5"},
        {"classified", {3, "Connection refused", "hub", std::nullopt}, "hub:\rrefused"},
        {"unclassified", {3, "strange failure", "hub", std::nullopt}, "hub:\rstrange failure"},
        {"source gone", {3, "strange failure", std::nullopt, std::nullopt}, "strange failure"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(AdapterErrorText(c.In, notHub, translate), c.Text) << c.Name;
    }
}

// A connection that could not be made says what to check; other errors do not.
TEST(ZoneAdapterError, AConnectionFailureSaysWhatToCheck) {
    // The hint follows two carriage returns only when the message is classified as a connection
    // failure, refused as 10061 and unreachable as 10051; an unclassified message is translated as
    // code 0.
    const std::string hint = "Check the hub.";
    auto translate = [](std::uint32_t code) { return "#" + std::to_string(code); };
    struct TCase {
        const char* Name;
        TAdapterErrorInput In;
        std::string Text;
    };
    const TCase cases[] = {
        {"refused",
         {3, "Connection refused", "hub", std::nullopt},
         "hub:\r#10061\r\rCheck the hub."},
        {"unreachable",
         {3, "Network is unreachable", "hub", std::nullopt},
         "hub:\r#10051\r\rCheck the hub."},
        {"not a connection failure", {3, "strange failure", "hub", std::nullopt}, "hub:\r#0"},
        {"not a hub", {56, "10.0.0.5", "hub", std::nullopt}, "56:10.0.0.5"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(AdapterErrorText(c.In, "%s %s", translate, hint), c.Text) << c.Name;
    }
}

} // namespace
