// The simulated hub over loopback WebSockets (plain and TLS), talked to by a client written
// from the wire format: login, lists, raw commands answered as on the serial line,
// notifications on demand and on schedule, and each injected fault.

#include "SimHub.h"

#include "HubTestClient.h"
#include "SimTestClient.h"
#include "SimTestScenario.h"
#include "VeltaSim.h"
#include "support/PumpEvents.h"

#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <set>

using json = nlohmann::json;

namespace {

// The test line on hub line 1 (device id = address), and line 2 with a control panel as
// console (id 50, address 5) and a device hooked to it (id 51, address 2).
TSimHub TestHub() {
    TSimHub hub = SimHubFromLine(SimTestScenario());
    hub.FLogin = "operator";
    hub.FPassword = "s3cret";
    hub.FInfo.FSerialNumber = "80-777";
    hub.FPorts.push_back(TSimHubPort{2, "RS485", true});
    TSimHubLine line2;
    line2.FId = 2;
    line2.FPort = 2;
    hub.FLines.push_back(line2);
    TSimHubDevice console;
    console.FDeviceId = 50;
    console.FLine = 2;
    console.FDevice.FAddress = 5;
    console.FDevice.FType = 0;
    console.FDevice.FVersion = 210;
    hub.FDevices.push_back(console);
    TSimHubDevice hooked;
    hooked.FDeviceId = 51;
    hooked.FLine = 2;
    // FMaster 5 hangs this device behind the console, which gives it the path "|2|5|2".
    hooked.FMaster = 5;
    hooked.FDevice.FAddress = 2;
    hooked.FDevice.FType = 4;
    hooked.FDevice.FVersion = 110;
    // Because FStoreInDB is false, its list entries and notifications carry no dbType or
    // dbFirmware.
    hooked.FStoreInDB = false; // found on the line, not saved on the hub
    hub.FDevices.push_back(hooked);
    return hub;
}

// Members are destroyed in reverse order, so the client closes before the hub it is connected to.
struct THubRun {
    std::unique_ptr<THubSim> hub;
    std::unique_ptr<THubTestClient> client;
};

// Starts the hub and a client logged in as its operator.
THubRun StartLoggedIn(TSimHub config = TestHub(),
                      THubSimOptions::ETls tls = THubSimOptions::TLS_NONE) {
    // Only EXPECT is used here because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    THubRun run;
    THubSimOptions options;
    options.FTls = tls;
    run.hub = std::make_unique<THubSim>(std::move(config), options);
    std::string error;
    EXPECT_TRUE(run.hub->Start(&error)) << error;
    run.client = std::make_unique<THubTestClient>();
    // On a plain hub the fingerprint is empty, and the client is opened with that.
    EXPECT_TRUE(run.client->Open(run.hub->Url(), run.hub->Fingerprint()));
    json login = run.client->Login(run.hub->Hub().FLogin, run.hub->Hub().FPassword);
    EXPECT_TRUE(login.contains("result")) << login.dump();
    return run;
}

// Each test runs once plain and once with a self-signed certificate.
class SimHubConnection : public ::testing::TestWithParam<THubSimOptions::ETls> {};

TEST_P(SimHubConnection, LogsInAndLoadsTheLists) {
    THubSimOptions options;
    options.FTls = GetParam();
    THubSim hub(TestHub(), options);
    std::string error;
    ASSERT_TRUE(hub.Start(&error)) << error;
    ASSERT_GT(hub.Port(), 0);
    const bool tls = GetParam() != THubSimOptions::TLS_NONE;

    if (tls) {
        EXPECT_TRUE(
            std::regex_match(hub.Fingerprint(), std::regex("([0-9A-F]{2}:){15}[0-9A-F]{2}")))
            << hub.Fingerprint();
        // The self-signed certificate is issued for the loopback address the hub listens on.
        EXPECT_EQ(hub.Certificate().subjectInfo(QSslCertificate::CommonName).value(0), "127.0.0.1");
        // A client that does not trust the certificate never gets through the handshake.
        THubTestClient stranger;
        // The pinned fingerprint matches nothing, so Open fails, yet the client still records the
        // fingerprint the hub presented during the handshake.
        EXPECT_FALSE(stranger.Open(hub.Url(), "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"));
        EXPECT_EQ(stranger.FPeerFingerprint, hub.Fingerprint());
    } else {
        EXPECT_EQ(hub.Fingerprint(), "");
    }

    THubTestClient client;
    ASSERT_TRUE(client.Open(hub.Url(), hub.Fingerprint()));
    // Device information is answered before any login.
    json info = client.Call("DeviceInfo.get", json::array())["result"];
    EXPECT_EQ(info["hardware_type"], "KT80-HUB");
    EXPECT_EQ(info["serial_number"], "80-777");
    EXPECT_TRUE(info["build_date"].is_string());
    EXPECT_EQ(info["recovery"], false);

    // Nothing of the lines before a login.
    EXPECT_EQ(HubErrorCode(client.Call("Adapter.Device.getList")), 1);
    // A login without a salt breaks the sequence; a salt serves one attempt.
    EXPECT_EQ(HubErrorCode(client.Call("Auth.Session.login", {"operator", "x"})), 801);
    // A wrong password gets code 2 and a fixed message.
    json refused = client.Login("operator", "wrong");
    EXPECT_EQ(HubErrorCode(refused), 2);
    EXPECT_EQ(refused["error"]["message"], "Incorrect input value");
    // The login name is compared case-sensitively.
    EXPECT_EQ(HubErrorCode(client.Login("Operator", "s3cret")), 2);
    json login = client.Login("operator", "s3cret");
    ASSERT_TRUE(login.contains("result")) << login.dump();
    EXPECT_FALSE(login["result"]["token"].get<std::string>().empty());
    EXPECT_EQ(login["result"]["user"]["name"], "operator");
    // Only "wrong" and "Operator" count as refusals: 2. The saltless call rejected with 801 is not
    // counted.
    EXPECT_EQ(hub.Counters().FLogins, 1u);
    EXPECT_EQ(hub.Counters().FLoginsRefused, 2u);

    json ports = client.Call("Adapter.Port.getList")["result"];
    EXPECT_EQ(ports, json::parse(R"([{"id":1,"active":true,"type":"RS485","owner":1},
                                     {"id":2,"active":true,"type":"RS485","owner":2}])"));
    json lines = client.Call("Adapter.Line.getList")["result"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["id"], 2);
    EXPECT_EQ(lines[1]["protocol"], "Velta");
    EXPECT_EQ(lines[1]["transport"], 2);
    // A line given no timing or options reports five timing entries and a noAnswerCountAllow of 3.
    EXPECT_EQ(lines[1]["timing"].size(), 5u);
    EXPECT_EQ(lines[1]["options"]["noAnswerCountAllow"], 3);
    json devices = client.Call("Adapter.Device.getList")["result"];
    std::set<std::string> paths;
    for (const auto& d : devices) {
        // Path and id are joined into one key so that both are checked together and list order
        // does not matter.
        paths.insert(d["path"].get<std::string>() + "=" + std::to_string(d["deviceId"].get<int>()));
        EXPECT_EQ(d["active"], true);
    }
    EXPECT_EQ(paths, (std::set<std::string>{"|1|1=1", "|1|6=6", "|1|7=7", "|1|8=8", "|1|9=9",
                                            "|2|5=50", "|2|5|2=51"}));
    // The first listed device is device 1, and as a stored device it carries its dbType and
    // dbFirmware.
    EXPECT_EQ(devices[0], json::parse(R"({"path":"|1|1","deviceId":1,"type":0,"firmware":205,
                                          "active":true,"storeInDB":true,"dbType":0,"dbFirmware":205})"));
    EXPECT_EQ(client.Call("Adapter.Line.getDefaultTiming")["result"]["request_command"], 50);
    EXPECT_EQ(client.Call("Adapter.Line.getDefaultOptions")["result"]["enableCrypto"], false);
    EXPECT_EQ(client.Call("RPC.ping")["result"], "pong");
    // Firmware writing is refused with code 800.
    EXPECT_EQ(HubErrorCode(client.Call("Updater.Firmware.write")), 800);
    // Every message came compact, ended by its line feed.
    for (const auto& frame : client.FFrames) {
        EXPECT_EQ(frame.back(), '\n');
        EXPECT_EQ(frame.find(": "), std::string::npos) << frame;
    }
    EXPECT_TRUE(client.FNotJson.empty());
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, SimHubConnection,
                         ::testing::Values(THubSimOptions::TLS_NONE,
                                           THubSimOptions::TLS_SELF_SIGNED));

// A serial simulator and a hub are built from the same scenario. Each raw command sent through the
// hub must return exactly the payload the serial line returns for the same request.
TEST(SimHub, RawCommandsAnswerAsTheDeviceOnTheSerialLine) {
    TVeltaSim line(SimTestScenario());
    std::string error;
    ASSERT_TRUE(line.Start(&error)) << error;
    auto serial = TSimTestClient::Pty(line.SlavePath());
    THubRun run = StartLoggedIn(SimHubFromLine(SimTestScenario()));

    struct {
        std::uint8_t address;
        std::vector<std::uint8_t> command;
    } cases[] = {
        {1, {13, 0, 0}},       // type and version
        {1, {25, 1}},          // loop states
        {1, {27, 1}},          // counter
        {1, {57, 1, 4}},       // ADC
        {1, {57, 1, 6}},       // resistance
        {1, {57, 1, 10}},      // text
        {1, {57, 3, 1}},       // dynamic loop type
        {1, {87, 3, 0, 0, 3}}, // tagged fixed point
        {1, {87, 5, 0, 0, 3}}, // tagged text
        {1, {71, 1}},          // reader flags
        {1, {25, 2}},          // an element without contact
        {1, {57, 1, 99}},      // a parameter the device does not have
        {1, {83}},             // monitor version
        {1, {63, 0x29}},       // configuration version
        {6, {13, 0, 0}},       // one-byte version
        {7, {13, 0, 0}},       // in its loader
        {9, {49, 1, 0}},       // relay command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.command) + " to " + std::to_string(c.address));
        // The request is framed with the address, and Payload strips the answer's framing, leaving
        // only the bytes the hub should return.
        TSimExchange onLine =
            serial->Exchange(LineFrames::BuildRequest(c.address, TStringBytes(c.command)));
        ASSERT_TRUE(onLine.Ok());
        json answer = run.client->Call("Adapter.Device.sendCommand", {c.address, json(c.command)});
        ASSERT_TRUE(answer.contains("result")) << answer.dump();
        const std::vector<std::uint8_t> payload = onLine.Payload();
        EXPECT_EQ(answer["result"].get<std::vector<int>>(),
                  std::vector<int>(payload.begin(), payload.end()));
    }
    // The hooked device of a console answers through the hub as well.
    THubRun consoles = StartLoggedIn();
    // Device 51 is addressed by its id, and the answer shows its type 4 and version 110 from
    // TestHub.
    json hooked = consoles.client->Call("Adapter.Device.sendCommand", {51, {13, 0, 0}});
    EXPECT_EQ(hooked["result"], json::parse("[0,4,110,0]"));

    struct {
        json params;
        int code;
    } refused[] = {
        {{999, {13}}, 1200},        // no such device
        {{1, json::array()}, 1001}, // no command
        {{1, {13, 256}}, 1001},     // not a byte
        {{"1", {13}}, 1001},        // id not a number
        {json::array(), 1001},
    };
    // An unknown id gives 1200, and any malformed parameters give 1001.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.params.dump());
        EXPECT_EQ(HubErrorCode(run.client->Call("Adapter.Device.sendCommand", r.params)), r.code);
    }
}

TEST(SimHub, NotificationsOnDemandReachLoggedInClientsOnly) {
    THubRun run = StartLoggedIn();
    THubTestClient onlooker; // connected, never logged in
    // No fingerprint is needed on the plain hub; this client never logs in.
    ASSERT_TRUE(onlooker.Open(run.hub->Url()));

    // The time is taken before any event, so the event's timestamp can be bounded below.
    const auto now = std::time(nullptr);
    struct {
        const char* command;
        const char* method;
        const char* params; // expected params; empty: checked below
    } cases[] = {
        {"lose 6", "Adapter.Device.lost", R"({"deviceId":6})"},
        {"restore 6", "Adapter.Device.ready",
         R"({"path":"|1|6","deviceId":6,"type":6,"firmware":103,"active":true,"storeInDB":true,"dbType":6,"dbFirmware":103})"},
        {"change 51", "Adapter.Device.onChange",
         R"({"path":"|2|5|2","deviceId":51,"type":4,"firmware":110,"active":true,"storeInDB":false})"},
        {"readdress 9 20", "Adapter.Device.changeRsAddress", R"({"deviceId":9,"newRS":20})"},
        {"event 51 33 1 7", "Adapter.Line.initialControl", ""},
        {"line-change 2 off", "Adapter.Line.onChange", ""},
        {"line-remove 2", "Adapter.Line.onRemove", R"({"lineID":2})"},
        {"remove 7 8", "Adapter.Device.onRemove", "[7,8]"},
        {R"(notify Updater.Status {"value":"update","percent":40})", "Updater.Status",
         R"({"value":"update","percent":40})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string error;
        ASSERT_TRUE(run.hub->Command(c.command, &error)) << error;
        auto params = run.client->WaitNotification(c.method);
        ASSERT_TRUE(params.has_value());
        // An empty expected text means the parameters are checked separately, on a fresh hub
        // below.
        if (*c.params) {
            EXPECT_EQ(*params, json::parse(c.params));
        }
    }
    // What the commands changed shows in the lists and the answers.
    run.client->FMessages.clear();
    json devices = run.client->Call("Adapter.Device.getList")["result"];
    std::set<std::string> paths;
    for (const auto& d : devices)
        paths.insert(d["path"].get<std::string>());
    EXPECT_EQ(paths, (std::set<std::string>{"|1|1", "|1|6", "|1|20", "|2|5", "|2|5|2"}));
    EXPECT_EQ(run.client->Call("Adapter.Line.getList")["result"].size(), 1u);
    // A removed device answers like an unknown one (1200). A lost device answers 1105 but stays
    // listed, inactive and still stored.
    EXPECT_EQ(HubErrorCode(run.client->Call("Adapter.Device.sendCommand", {7, {13, 0, 0}})), 1200);
    EXPECT_TRUE(run.hub->Command("lose 1"));
    EXPECT_EQ(HubErrorCode(run.client->Call("Adapter.Device.sendCommand", {1, {13, 0, 0}})), 1105);
    json listed = run.client->Call("Adapter.Device.getList")["result"];
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0]["deviceId"], 1);
    EXPECT_EQ(listed[0]["active"], false);
    EXPECT_EQ(listed[0]["storeInDB"], true);

    // The event checked apart: its bytes and time.
    THubRun again = StartLoggedIn();
    ASSERT_TRUE(again.hub->Command("event 51 33 1 7"));
    auto event = again.client->WaitNotification("Adapter.Line.initialControl");
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ((*event)["deviceId"], 51);
    // The given bytes 33 1 7 arrive behind one leading byte.
    EXPECT_EQ((*event)["raw"], json::parse("[4,33,1,7]"));
    // The event's time must lie within 10 seconds of the time taken before the commands ran.
    EXPECT_NEAR((*event)["time"].get<double>(), double(now), 10);
    ASSERT_TRUE(again.hub->Command("line-change 2 off"));
    auto line = again.client->WaitNotification("Adapter.Line.onChange");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ((*line)["id"], 2);
    EXPECT_EQ((*line)["active"], false);

    // The predicate is never true, so this pumps events for the full 200 ms and gives any stray
    // notification time to reach the onlooker.
    PumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(onlooker.FMessages.empty()) << onlooker.FMessages.front().dump();

    // Unknown ids, a missing argument, out-of-range numbers, an unknown flag or line, broken JSON
    // and an unknown command must each fail with a non-empty error.
    for (const char* bad : {"lose 999", "lose", "readdress 9 200", "event 1 300", "pings maybe",
                            "line-remove 9", "notify X {", "bogus 1"}) {
        std::string error;
        EXPECT_FALSE(run.hub->Command(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SimHub, ScheduleAbsenceWindowsAndDeviceEventsBecomeNotifications) {
    TSimHub config = TestHub();
    // Entries run on the hub's own clock: device 6 is lost at 3.0 s and restored at 3.5 s.
    config.FSchedule.push_back({3.0, 0, 0, "lose 6"});
    config.FSchedule.push_back({3.5, 0, 0, "restore 6"});
    for (auto& d : config.FDevices) {
        // Device 1 reports this event by itself at 0.2 s, and it arrives with raw bytes answer
        // code, code, zone: [12,9,2].
        if (d.FDeviceId == 1) { // an event the device reports by itself
            TSimScheduledEvent e;
            e.FEvent.FCode = 9;
            e.FEvent.FZone = 2;
            e.FEvent.FAnswerCode = 12;
            e.FAtSec = 0.2;
            d.FDevice.FEvents.push_back(e);
        }
        // The absence of device 9 starts at 4.5 s, after 6 is back at 3.5 s, so the two lost/ready
        // pairs arrive in a fixed order.
        if (d.FDeviceId == 9) // away for a while
            d.FDevice.FAbsent.push_back({4.5, 0.5});
    }
    THubRun run = StartLoggedIn(config);
    auto event = run.client->WaitNotification("Adapter.Line.initialControl", 10s);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ((*event)["deviceId"], 1);
    EXPECT_EQ((*event)["raw"], json::parse("[12,9,2]"));
    std::vector<std::string> seen;
    // Each round waits for one lost and then one ready notification, so the order by time yields 6
    // before 9.
    for (int i = 0; i < 2; ++i) {
        auto lost = run.client->WaitNotification("Adapter.Device.lost", 10s);
        auto ready = run.client->WaitNotification("Adapter.Device.ready", 10s);
        ASSERT_TRUE(lost && ready);
        seen.push_back(std::to_string((*lost)["deviceId"].get<int>()) + " lost, " +
                       std::to_string((*ready)["deviceId"].get<int>()) + " ready");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"6 lost, 6 ready", "9 lost, 9 ready"}));
}

// Each case gets a fresh plain hub, an optional setup of its configuration, an optional control
// command after login, and its own check.
TEST(SimHub, InjectedFaultsShowOnTheWire) {
    struct {
        const char* name;
        std::function<void(TSimHub&)> configure;
        const char* command; // run once logged in; empty: none
        std::function<void(THubSim&, THubTestClient&)> check;
    } cases[] = {
        {"refused login", [](TSimHub& h) { h.FFaults.FRefuseLogin = true; }, "",
         [](THubSim& hub, THubTestClient&) {
             // With logins refused, even a new client with correct credentials gets code 2.
             THubTestClient other;
             ASSERT_TRUE(other.Open(hub.Url()));
             EXPECT_EQ(HubErrorCode(other.Login("operator", "s3cret")), 2);
         }},
        {"raw error", nullptr, "fail 1 1104",
         [](THubSim& hub, THubTestClient& c) {
             json a = c.Call("Adapter.Device.sendCommand", {1, {25, 1}});
             EXPECT_EQ(HubErrorCode(a), 1104);
             EXPECT_FALSE(a["error"]["message"].get<std::string>().empty());
             ASSERT_TRUE(hub.Command("fail 1 0"));
             EXPECT_TRUE(c.Call("Adapter.Device.sendCommand", {1, {25, 1}}).contains("result"));
         }},
        {"raw error from the scenario", [](TSimHub& h) { h.FFaults.FRawErrors[51] = 1200; }, "",
         [](THubSim&, THubTestClient& c) {
             EXPECT_EQ(HubErrorCode(c.Call("Adapter.Device.sendCommand", {51, {25, 1}})), 1200);
         }},
        {"pings unanswered", nullptr, "pings off",
         [](THubSim& hub, THubTestClient& c) {
             // Send returns the request id without waiting. The later call being answered shows
             // that only pings go unanswered, and the counter records the one ignored ping.
             int ping = c.Send("RPC.ping");
             EXPECT_TRUE(c.Call("DeviceInfo.get").contains("result"));
             EXPECT_FALSE(c.WaitAnswer(ping, 500ms).has_value());
             EXPECT_EQ(hub.Counters().FPingsIgnored, 1u);
             ASSERT_TRUE(hub.Command("pings on"));
             EXPECT_EQ(c.Call("RPC.ping")["result"], "pong");
         }},
        {"dropped after N messages", [](TSimHub& h) { h.FFaults.FDropAfter = 4; }, "",
         [](THubSim&, THubTestClient& c) {
             // start and login were 1 and 2
             EXPECT_TRUE(c.Call("DeviceInfo.get").contains("result"));
             // This request reaches the limit of 4 messages, so the hub closes the connection
             // instead of answering it.
             int lost = c.Send("Adapter.Device.getList");
             EXPECT_TRUE(c.WaitClosed());
             EXPECT_FALSE(c.WaitAnswer(lost, 200ms).has_value());
         }},
        {"dropped on demand", nullptr, "drop",
         [](THubSim& hub, THubTestClient& c) {
             EXPECT_TRUE(c.WaitClosed());
             // The hub's count of connections must fall to zero after the drop.
             EXPECT_TRUE(PumpUntil([&] { return hub.Connections() == 0; }, 5s));
         }},
        {"frames split", nullptr, "split on",
         [](THubSim&, THubTestClient& c) {
             std::size_t before = c.FFrames.size();
             json info = c.Call("DeviceInfo.get");
             EXPECT_EQ(info["result"]["hardware_type"], "KT80-HUB");
             // With splitting on, one answer arrives as two frames, and only the second ends with
             // the line feed.
             ASSERT_EQ(c.FFrames.size(), before + 2);
             EXPECT_NE(c.FFrames[before].back(), '\n');
             EXPECT_EQ(c.FFrames[before + 1].back(), '\n');
         }},
        {"messages merged", nullptr, "merge on",
         [](THubSim&, THubTestClient& c) {
             std::size_t before = c.FFrames.size();
             int a = c.Send("Adapter.Port.getList");
             int b = c.Send("Adapter.Line.getList");
             int d = c.Send("Adapter.Device.getList");
             EXPECT_TRUE(c.WaitAnswer(a) && c.WaitAnswer(b) && c.WaitAnswer(d));
             // With merging on, the three answers share one frame, separated by their three line
             // feeds.
             ASSERT_EQ(c.FFrames.size(), before + 1);
             EXPECT_EQ(std::count(c.FFrames.back().begin(), c.FFrames.back().end(), '\n'), 3);
         }},
        {"a line that is not JSON", nullptr, "garbage",
         [](THubSim&, THubTestClient& c) {
             // The hub sends a line the client cannot parse, and the connection must stay usable
             // afterwards.
             EXPECT_TRUE(PumpUntil([&] { return !c.FNotJson.empty(); }, 5s));
             EXPECT_TRUE(c.Call("DeviceInfo.get").contains("result"));
         }},
        {"the client's text that is not JSON", nullptr, "",
         [](THubSim&, THubTestClient& c) {
             std::size_t before = c.FMessages.size();
             // The first frame holds a non-JSON line plus the start of a request, and the second
             // frame completes it. The hub answers the junk with -32700 and a null id, then
             // answers request 77.
             c.SendFrame("hello\n{\"jsonrpc\":\"2.0\",\"id\":77,\"meth");
             c.SendFrame("od\":\"RPC.ping\",\"params\":[]}\n");
             EXPECT_TRUE(c.WaitAnswer(77).has_value()); // a request split over two frames
             ASSERT_GT(c.FMessages.size(), before);
             EXPECT_EQ(HubErrorCode(c.FMessages[before]), -32700);
             EXPECT_TRUE(c.FMessages[before]["id"].is_null());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSimHub config = TestHub();
        if (c.configure)
            c.configure(config);
        THubSimOptions options;
        THubSim hub(config, options);
        ASSERT_TRUE(hub.Start());
        THubTestClient client;
        ASSERT_TRUE(client.Open(hub.Url()));
        // With logins refused, a login here would fail, so the case's own check does the login.
        if (!config.FFaults.FRefuseLogin) {
            ASSERT_TRUE(client.Login("operator", "s3cret").contains("result"));
        }
        if (*c.command) {
            ASSERT_TRUE(hub.Command(c.command));
        }
        c.check(hub, client);
    }
}

} // namespace

namespace {

// The hub goes down and comes up again on its port, as a hub that restarts: every client
// loses its connection, nothing listens while it is down, and a new client logs in again,
// over TLS with the same certificate or, when asked, a new one.
TEST(SimHub, ComesBackOnItsPortWithTheSameOrANewCertificate) {
    // The hub runs over TLS so that certificate changes across restarts can be seen.
    THubRun run = StartLoggedIn(TestHub(), THubSimOptions::TLS_SELF_SIGNED);
    THubSim& hub = *run.hub;
    const int port = hub.Port();
    const std::string first = hub.Fingerprint();

    // Going down closes every client but keeps the port.
    hub.GoDown();
    EXPECT_FALSE(hub.IsUp());
    EXPECT_TRUE(run.client->WaitClosed());
    EXPECT_EQ(hub.Port(), port);
    THubTestClient refused;
    // Nothing listens while the hub is down, so Open fails within 2 seconds.
    EXPECT_FALSE(refused.Open(hub.Url(), first, 2s));

    std::string error;
    // With false, the hub comes back with the same certificate, as the fingerprint check shows.
    ASSERT_TRUE(hub.GoUp(false, &error)) << error;
    EXPECT_EQ(hub.Port(), port);
    EXPECT_EQ(hub.Fingerprint(), first);
    THubTestClient same;
    ASSERT_TRUE(same.Open(hub.Url(), first));
    EXPECT_EQ(same.FPeerFingerprint, first);
    EXPECT_TRUE(same.Login("operator", "s3cret").contains("result"));
    // Only the new client counts as logged in, because the earlier connection was closed.
    EXPECT_EQ(hub.LoggedIn(), 1);

    // A restart with a new certificate: a client that trusts only the old one is refused.
    ASSERT_TRUE(hub.Command("restart new-certificate", &error)) << error;
    EXPECT_TRUE(same.WaitClosed());
    // The restart finishes after Command returns, so the test waits for the counter. GoUp was the
    // first restart and this command the second.
    ASSERT_TRUE(PumpUntil([&] { return hub.Counters().FRestarts == 2; }, 10s));
    EXPECT_EQ(hub.Port(), port);
    const std::string second = hub.Fingerprint();
    EXPECT_NE(second, first);
    THubTestClient old;
    // The client pinned to the old fingerprint fails, but it records the new one that was
    // presented.
    EXPECT_FALSE(old.Open(hub.Url(), first, 5s));
    EXPECT_EQ(old.FPeerFingerprint, second);
    THubTestClient renewed;
    ASSERT_TRUE(renewed.Open(hub.Url(), second));
    EXPECT_TRUE(renewed.Login("operator", "s3cret").contains("result"));

    // The control language rejects "down now" and "up old-certificate".
    EXPECT_FALSE(hub.Command("down now", &error));
    EXPECT_FALSE(hub.Command("up old-certificate", &error));
}

} // namespace
