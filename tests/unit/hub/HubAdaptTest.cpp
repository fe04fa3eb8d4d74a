// The hub's configuration lists: list answers, single entries, the defaults of lines,
// malformed members skipped, and the requests the lists send.

#include "hub/HubAdapt.h"

#include "support/DataPaths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Drives THubAdapt, which holds a hub's device, port and line lists, with parsed JSON answers and
// checks what it stores. Devices go through checkListDevItem, either one at a time or through
// FillDevList, which replaces the whole list. Ports go through FillPortList, which also turns each
// port owner into a line. Lines go through FillBusList and checkListBusItem, which take whatever
// the hub left out from the default timings and options passed in. Outgoing requests are watched
// through the AddQuery callback, and free functions read hub identity, default timings, default
// options and hub type names.
json Fixture(const char* name) {
    std::ifstream in(SourceFolder() / "tests/unit/hub/fixtures" / name);
    return json::parse(in);
}

// Every field differs from its neighbours, so a check can tell which value came from the hub and
// which from these defaults. The line tests show that ack_pause lands in the first timing and
// session_pause in the fifth.
const TBubBusTimings DefTimings{1, 2, 3, 4, 5};
const TBusOptions DefOptions{true, false, 7, true};

// Each case gives an item, a device state stored as an integer and cast to THubDeviceState, and
// either an expected entry or null. Every case starts from a fresh adapter, so a refused item must
// leave the list empty.
TEST(HubAdapt, DeviceItemsFromTheTable) {
    for (const auto& c : Fixture("device_items.json")) {
        SCOPED_TRACE(c["name"].get<std::string>());
        THubAdapt adapt;
        const THubDevType* device =
            adapt.checkListDevItem(c["item"], static_cast<THubDeviceState>(c["state"].get<int>()));
        const json& expect = c["expect"];
        if (expect.is_null()) {
            EXPECT_EQ(device, nullptr);
            EXPECT_TRUE(adapt.DevList().empty());
            continue;
        }
        // ASSERT rather than EXPECT, because the checks below dereference the entry.
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->Id, expect["id"].get<std::uint32_t>());
        EXPECT_EQ(device->dType, expect["type"].get<int>());
        EXPECT_EQ(device->dVer, expect["version"].get<int>());
        EXPECT_EQ(device->bus, expect["bus"].get<int>());
        EXPECT_EQ(device->Addr, expect["addr"].get<int>());
        EXPECT_EQ(device->master, expect["master"].get<int>());
        EXPECT_EQ(device->dState, expect["dState"].get<int>());
        // With a single device stored, the id lookup returns the same pointer and the highest id
        // is that device's own.
        EXPECT_EQ(adapt.GetDevById(device->Id), device);
        EXPECT_EQ(adapt.MaxDevId(), device->Id);
    }
}

// A path of two parts gives line and address, and a path of three parts gives line, master and
// address, as the checks below show.
TEST(HubAdapt, KnownDeviceIsUpdatedInPlaceAndKeepsItsState) {
    THubAdapt adapt;
    adapt.FillDevList(
        json::parse(R"([{"path":"|1|4","deviceId":9,"type":36,"firmware":110,"active":true}])"));
    THubDevType* device = adapt.GetDevById(9);
    ASSERT_NE(device, nullptr);
    // FillDevList stores a new device as hdsUnknown even though it is active.
    EXPECT_EQ(device->dState, hdsUnknown);
    // The entry belongs to the adapter and is changed here through the returned pointer; later
    // updates must hand back this same pointer.
    device->dState = hdsLost;

    // A ready notice for a listed device does not change its stored state, but takes the
    // new type, firmware and place.
    EXPECT_EQ(adapt.checkListDevItem(json::parse(R"({"path":"|2|5|6","deviceId":9,"type":37,
                                                 "firmware":120,"active":true})"),
                                     hdsReady),
              device);
    EXPECT_EQ(device->dState, hdsLost);
    EXPECT_EQ(device->dType, 37);
    EXPECT_EQ(device->dVer, 120);
    EXPECT_EQ(device->bus, 2);
    EXPECT_EQ(device->master, 5);
    EXPECT_EQ(device->Addr, 6);

    // The same device reported inactive is offline; its type stays.
    EXPECT_EQ(
        adapt.checkListDevItem(
            json::parse(R"({"path":"|2|5|6","deviceId":9,"type":1,"active":false})"), hdsReady),
        device);
    EXPECT_EQ(device->dState, hdsOffline);
    EXPECT_EQ(device->dType, 37);
    // A path without a place keeps the known one.
    adapt.checkListDevItem(json::parse(R"({"path":"|x","deviceId":9,"active":true})"), hdsReady);
    EXPECT_EQ(device->bus, 2);
    EXPECT_EQ(device->Addr, 6);
    // All three updates matched id 9, so no second entry was added.
    EXPECT_EQ(adapt.DevList().size(), 1u);
}

// The member without a path and the plain string are skipped. The second id 30 updates the first
// entry in place instead of adding one, so the order is that of first appearance: 30, 10,
// 4294967295. 4294967295, the largest uint32, is still taken as an id.
TEST(HubAdapt, DeviceListSkipsMalformedMembersAndKeepsTheHubsOrder) {
    THubAdapt adapt;
    adapt.FillDevList(json::parse(R"([
        {"path":"|1|3","deviceId":30,"active":true,"type":1,"firmware":100},
        {"deviceId":31,"active":true},
        "not an object",
        {"path":"|1|1","deviceId":10,"active":true,"type":2,"firmware":100},
        {"path":"|1|3","deviceId":30,"active":true,"type":5,"firmware":200},
        {"path":"|1|9","deviceId":4294967295,"active":true}
    ])"));
    ASSERT_EQ(adapt.DevList().size(), 3u);
    EXPECT_EQ(adapt.DevList()[0]->Id, 30u);
    EXPECT_EQ(adapt.DevList()[0]->dType, 5); // the later element updated the first
    EXPECT_EQ(adapt.DevList()[1]->Id, 10u);
    EXPECT_EQ(adapt.DevList()[2]->Id, 4294967295u);
    EXPECT_EQ(adapt.MaxDevId(), 4294967295u);
    EXPECT_EQ(adapt.GetDevById(-1), nullptr);

    // A new list answer replaces the whole list; an answer that is no array empties it.
    adapt.FillDevList(json::parse(R"([{"path":"|2|1","deviceId":5,"active":true}])"));
    ASSERT_EQ(adapt.DevList().size(), 1u);
    EXPECT_EQ(adapt.GetDevById(30), nullptr);
    adapt.FillDevList(json::object());
    EXPECT_TRUE(adapt.DevList().empty());
    EXPECT_EQ(adapt.GetDevById(5), nullptr);
}

// Ports with id -1, with no id or with id as a string are dropped, which leaves 1, 3, 5 and 6.
// Their owners are 4, -1, 4 and 2; owner -1 makes no line and the repeated 4 adds nothing, so
// there are two lines.
TEST(HubAdapt, PortOwnersBecomeLines) {
    THubAdapt adapt;
    adapt.FillPortList(json::parse(R"([
        {"id":1,"active":true,"type":"rs485","owner":4},
        {"id":-1,"owner":9},
        {"type":"rs485","owner":8},
        {"id":"2","owner":8},
        {"id":3,"active":false,"type":"rs485","owner":-1},
        {"id":5,"owner":4},
        {"id":6,"owner":2}
    ])"));
    ASSERT_EQ(adapt.PortList().size(), 4u);
    EXPECT_EQ(adapt.PortList()[0]->pType, "rs485");
    EXPECT_TRUE(adapt.PortList()[0]->active);
    EXPECT_EQ(adapt.PortList()[1]->owner, -1);
    EXPECT_FALSE(adapt.PortList()[1]->active);
    EXPECT_EQ(adapt.GetPortById(5)->owner, 4);
    // One line per owner, in order of first use; the highest owner is remembered.
    ASSERT_EQ(adapt.BusList().size(), 2u);
    EXPECT_EQ(adapt.BusList()[0]->Id, 4);
    EXPECT_EQ(adapt.BusList()[1]->Id, 2);
    EXPECT_EQ(adapt.MaxLineId(), 4);
    // A line made from a port owner carries no protocol.
    EXPECT_TRUE(adapt.BusList()[1]->protocol.empty());
}

// The member with id -1 and the member without an id are dropped. The first line's timing object
// changes only ack_pause and session_pause, and the text request_event is ignored, so {1,2,3,4,5}
// becomes {10,2,3,4,50}. Its options change enableCrypto and noAnswerCountAllow, so
// {true,false,7,true} becomes {true,true,3,true}.
TEST(HubAdapt, LinesTakeTheDefaultsForWhatTheHubLeftOut) {
    THubAdapt adapt;
    adapt.FillBusList(json::parse(R"([
        {"id":1,"active":true,"protocol":"velta","transport":2,"baudRate":9600,
         "timing":{"ack_pause":10,"session_pause":50,"request_event":"x"},
         "options":{"enableCrypto":true,"noAnswerCountAllow":3}},
        {"id":-1,"protocol":"lost"},
        {"protocol":"no id"},
        {"id":2,"timing":[1,2],"options":null}
    ])"),
                      DefTimings, DefOptions);
    ASSERT_EQ(adapt.BusList().size(), 2u);
    const THubBusType& first = *adapt.BusList()[0];
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.protocol, "velta");
    EXPECT_EQ(first.transport, 2);
    EXPECT_EQ(first.baudRate, 9600);
    EXPECT_EQ(first.Timings, (TBubBusTimings{10, 2, 3, 4, 50}));
    EXPECT_EQ(first.options, (TBusOptions{true, true, 3, true}));
    const THubBusType& second = *adapt.BusList()[1];
    // The second line gives no transport or baudRate, which read as -1 and 0. Its timing array and
    // null options are not objects, so both defaults are kept whole.
    EXPECT_EQ(second.transport, -1);
    EXPECT_EQ(second.baudRate, 0);
    EXPECT_EQ(second.Timings, DefTimings);
    EXPECT_EQ(second.options, DefOptions);

    // A changed line is overwritten whole, in its place.
    THubBusType* changed = adapt.checkListBusItem(json::parse(R"({"id":1,"protocol":"pro"})"),
                                                  TBubBusTimings{}, TBusOptions{});
    EXPECT_EQ(changed, adapt.BusList()[0].get());
    EXPECT_EQ(changed->protocol, "pro");
    EXPECT_FALSE(changed->active);
    EXPECT_EQ(changed->Timings, TBubBusTimings{});
    EXPECT_EQ(adapt.checkListBusItem(json::parse(R"({"id":-1})"), DefTimings, DefOptions), nullptr);
}

TEST(HubAdapt, RemovingAnEntryLeavesTheNextWithThatId) {
    THubAdapt adapt;
    adapt.FillPortList(json::parse(R"([{"id":1,"owner":3},{"id":2,"owner":4}])"));
    adapt.checkListBusItem(json::parse(R"({"id":5})"), DefTimings, DefOptions);
    adapt.DelBusItem(4);
    adapt.DelBusItem(99);
    ASSERT_EQ(adapt.BusList().size(), 2u);
    EXPECT_EQ(adapt.GetBusById(4), nullptr);
    EXPECT_NE(adapt.GetBusById(5), nullptr);

    adapt.FillDevList(json::parse(R"([{"path":"|3|1","deviceId":7,"active":true},
                                      {"path":"|3|2","deviceId":8,"active":true}])"));
    adapt.DelDevItem(7);
    ASSERT_EQ(adapt.DevList().size(), 1u);
    EXPECT_EQ(adapt.GetDevById(7), nullptr);
    // Device 8 keeps address 2, read from its path.
    EXPECT_EQ(adapt.GetDevById(8)->Addr, 2);
}

// Before AddQuery is bound, the request methods return a negative value. Once it is bound, each
// list request passes its query type, item 0 and no parameters, and returns whatever AddQuery
// returns, here the running count.
TEST(HubAdapt, RequestsGoOutWithTheirQueryTypes) {
    THubAdapt adapt;
    EXPECT_LT(adapt.GetDevList(), 0); // nothing bound: nothing sent
    std::vector<std::pair<TjqType, json>> sent;
    adapt.AddQuery = [&](TjqType type, std::uint32_t item, std::optional<THubJson> params) {
        EXPECT_EQ(item, 0u);
        sent.emplace_back(type, params.value_or(json()));
        return static_cast<std::int32_t>(sent.size());
    };
    EXPECT_EQ(adapt.GetPortList(), 1);
    EXPECT_EQ(adapt.GetBusList(), 2);
    EXPECT_EQ(adapt.GetDevList(), 3);
    EXPECT_EQ(adapt.SendRaw(4000000000u, TStringBytes{0x21, 0x00, 0xFF}), 4);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].first, jqtportList);
    EXPECT_TRUE(sent[0].second.is_null());
    EXPECT_EQ(sent[1].first, jqtbusList);
    EXPECT_EQ(sent[2].first, jqtDevList);
    EXPECT_EQ(sent[3].first, jqtrawCmd);
    // SendRaw puts the target id and the bytes, each as a number, into one array: 0x21, 0x00 and
    // 0xFF appear as 33, 0 and 255.
    EXPECT_EQ(sent[3].second.dump(), "[4000000000,[33,0,255]]");
}

TEST(HubConfigJson, IdentityAndDefaults) {
    THubInfo info;
    // With only the hardware type given, ReadHubInfo returns false but still stores that type. The
    // next call, with serial, versions, build date and recovery but no hardware type, returns
    // true.
    EXPECT_FALSE(ReadHubInfo(json::parse(R"({"hardware_type":"KT80-HUB"})"), info));
    EXPECT_EQ(info.hd_type, "KT80-HUB");
    EXPECT_TRUE(ReadHubInfo(json::parse(R"({"build_date":"86400","serial_number":"S-1",
        "software_version":"2.1","hardware_version":"B","recovery":true})"),
                            info));
    EXPECT_EQ(info.serial_num, "S-1");
    EXPECT_EQ(info.sw_ver, "2.1");
    EXPECT_TRUE(info.recovery);
    // build_date is text holding seconds since the epoch; 86400 is exactly one day, which is
    // compared after the stored local time is turned back to UTC.
    EXPECT_NEAR(LocalToUtc(info.build_date), EncodeDateTime(1970, 1, 2), 1e-6);

    TBubBusTimings timings = DefTimings;
    // broadcast_pause 1.5 changes no field, while session_pause 2.0 is taken as 2, giving
    // {9,2,3,4,2}.
    ReadHubTimings(json::parse(R"({"ack_pause":9,"broadcast_pause":1.5,"session_pause":2.0})"),
                   timings);
    EXPECT_EQ(timings, (TBubBusTimings{9, 2, 3, 4, 2}));
    TBusOptions options;
    ReadHubOptions(json::parse(R"({"enableRelay":true,"noAnswerCountAllow":4,"enableCrypto":1})"),
                   options);
    // enableCrypto given as the number 1 is not read as true, so the second field stays false.
    EXPECT_EQ(options, (TBusOptions{false, false, 4, true}));
}

// Names match in any case but not with extra spaces, and unknown names give nullopt. HubTypeName
// gives the upper-case form.
TEST(HubConfigTypes, AcceptedTypesIgnoreCase) {
    EXPECT_EQ(FindHubType("kt80-web"), htKT80Web);
    EXPECT_EQ(FindHubType("ARM-rv90"), htARMRV90);
    EXPECT_EQ(FindHubType("KT80-HUB "), std::nullopt);
    EXPECT_EQ(FindHubType("KT50"), std::nullopt);
    EXPECT_STREQ(HubTypeName(htKT80Hub), "KT80-HUB");
}

} // namespace

namespace {

nlohmann::json DeviceAt(const std::string& path, std::uint32_t id) {
    return {{"path", path}, {"deviceId", id}, {"active", true}, {"type", 1}};
}

TEST(HubAdapt, PlacesFreedByRemovalsAndMovesTakeNewDevices) {
    THubAdapt adapt;
    std::vector<std::string> warnings;
    adapt.OnLimitWarning = [&warnings](const std::string& text) { warnings.push_back(text); };
    nlohmann::json list = nlohmann::json::array();
    for (std::uint32_t a = 1; a <= HubMaxAddresses; ++a) {
        list.push_back(DeviceAt("|1|" + std::to_string(a), a));
    }
    adapt.FillDevList(list);
    EXPECT_TRUE(warnings.empty());
    // The line is full: a new device is skipped, with one warning for all until the next
    // list.
    EXPECT_EQ(adapt.checkListDevItem(DeviceAt("|1|1", 500), hdsReady), nullptr);
    EXPECT_EQ(adapt.checkListDevItem(DeviceAt("|1|2", 501), hdsReady), nullptr);
    EXPECT_EQ(warnings, std::vector<std::string>{HubSkippedDevicesText(1)});
    // One removed, one moved to another line: two places free.
    adapt.DelDevItem(5);
    ASSERT_NE(adapt.checkListDevItem(DeviceAt("|2|6", 6), hdsReady), nullptr);
    EXPECT_NE(adapt.checkListDevItem(DeviceAt("|1|5", 500), hdsReady), nullptr);
    EXPECT_NE(adapt.checkListDevItem(DeviceAt("|1|6", 501), hdsReady), nullptr);
    EXPECT_EQ(adapt.checkListDevItem(DeviceAt("|1|7", 502), hdsReady), nullptr);
    // A known device is updated in place even where the place is full.
    EXPECT_NE(adapt.checkListDevItem(DeviceAt("|1|9", 9), hdsReady), nullptr);
    EXPECT_EQ(adapt.DevList().size(), HubMaxAddresses + 1);
    EXPECT_EQ(warnings.size(), 1u);
}

} // namespace
