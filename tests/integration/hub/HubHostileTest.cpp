// A hostile hub on loopback: messages nested far deeper than any hub writes, login answers
// that write their id in other forms, event times no clock can hold, and lists beyond the
// protocol's address limits. The transport runs with its traffic log, as in the programs.
#include "common/DateTime.h"
#include "common/LogFile.h"
#include "hub/HubAdapter.h"
#include "hub/HubJsonDepth.h"
#include "hub/HubListBounds.h"
#include "hub/HubTrafficLog.h"
#include "hub/HubTransport.h"
#include "support/FileContent.h"
#include "support/PumpEvents.h"
#include "support/TempFolder.h"
#include "support/WebSocketTestServer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace {

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The request's id, read without the JSON library: the script must not walk what it got.
std::string IdOf(const std::string& request) {
    const auto at = request.find("\"id\":");
    return at == std::string::npos
               ? std::string()
               : request.substr(at + 5, request.find_first_of(",}", at + 5) - at - 5);
}

// A transport wired as the data source wires it: every message into the traffic log, and
// only the events that do not walk what the hub sent recorded.
class HubHostile : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(logs);
        transport.FOnGetSplitMsgEvent = [this](THubTransport*, const std::string& message) {
            trafficLog.Received(message);
            ++messages;
        };
        transport.FOnSendMsgEvent = [this](THubTransport*, const std::string& request) {
            trafficLog.Sent(request);
        };
        transport.FOnErrorEvent = [this](THubTransport*, TjqType type, const std::string& text) {
            errors.emplace_back(type, text);
        };
        transport.FOnConnectEvent = [this](THubTransport*, bool up) {
            (up ? connects : disconnects) += 1;
        };
    }

    void Connect(quint16 port) {
        transport.Init("127.0.0.1", port, false, 10000, nullptr);
        transport.SetActive(true);
        ASSERT_TRUE(PumpUntil([this] { return connects > 0 || !errors.empty(); }));
        ASSERT_EQ(connects, 1);
    }

    std::string LogText() const { return ReadWholeFile(logs + "hub_127.0.0.1_443.log"); }

    TTempFolder parent;
    const std::string logs = parent.Folder() + "logs/";
    const TLogWriter writer{[this] { return logs; }};
    THubTrafficLog trafficLog{"127.0.0.1", 443, &writer};
    THubTransport transport;
    std::vector<std::pair<TjqType, std::string>> errors;
    int connects = 0;
    int disconnects = 0;
    int messages = 0;
};

TEST_F(HubHostile, MessagesNestedTooDeepCloseTheConnectionBeforeAnyoneWalksThem) {
    struct TCase {
        const char* name;
        // The answer to the login, from the id the login went out with.
        std::function<std::string(const std::string& id)> answer;
    };
    const TCase cases[] = {
        {"a login answer 100 000 deep",
         [](const std::string& id) {
             return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"token":"T","user":)" +
                    Nested(100000) + "}}\n";
         }},
        {"an id 60 000 deep",
         [](const std::string&) { return R"({"id":)" + Nested(60000) + "}\n"; }},
        {"a notification 33 deep, one past the limit",
         [](const std::string&) {
             return R"({"jsonrpc":"2.0","method":"Adapter.Line.event","params":)" + Nested(32) +
                    "}\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        connects = disconnects = messages = 0;
        TWebSocketTestServer server;
        server.SetScript([&c](const std::string& request) -> std::vector<std::string> {
            if (request.find("Auth.Session.login") == std::string::npos) {
                return {};
            }
            // The deep message and, in the same frame, one the transport must not reach.
            return {c.answer(IdOf(request)) + R"({"jsonrpc":"2.0","id":1,"result":{}})" + "\n"};
        });
        ASSERT_NO_FATAL_FAILURE(Connect(server.Port()));
        transport.AddQuery(jqtAuLogin, 0, nlohmann::ordered_json::array({"admin", "hash"}));
        ASSERT_TRUE(PumpUntil([this] { return !errors.empty(); }, 20s));
        EXPECT_EQ(errors, (std::vector<std::pair<TjqType, std::string>>{
                              {jqtWSError, "Error: " + HubJsonTooDeepText()}}));
        EXPECT_EQ(disconnects, 1);
        EXPECT_FALSE(transport.Active());
        EXPECT_EQ(messages, 0);
        EXPECT_EQ(LogText().find("[[[["), std::string::npos);
    }
}

TEST_F(HubHostile, TheLimitLeavesEveryHubMessageThrough) {
    // 32 levels: the deepest message a hub may send.
    TWebSocketTestServer server;
    server.SetScript([](const std::string& request) -> std::vector<std::string> {
        return {R"({"jsonrpc":"2.0","id":)" + IdOf(request) + R"(,"result":)" + Nested(31) + "}\n"};
    });
    std::string result;
    transport.FOnJsonAnswer = [&result](THubTransport*, std::int32_t, const nlohmann::json* json) {
        result = json != nullptr ? json->dump() : "none";
    };
    ASSERT_NO_FATAL_FAILURE(Connect(server.Port()));
    ASSERT_TRUE(PumpUntil([&result] { return !result.empty(); }, 20s));
    EXPECT_EQ(result, Nested(31));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(transport.Active());
}

TEST_F(HubHostile, TheTokenIsMaskedHoweverTheLoginAnswerWritesItsId) {
    int round = 0;
    for (const std::string form : {"", ".0", "e0", ".000"}) {
        SCOPED_TRACE(form);
        // A token of its own each time: one learned before would be masked anyway.
        const std::string token = "dG9rZW4tb2YtdGhlLWh1Yi" + std::to_string(++round);
        TWebSocketTestServer server;
        server.SetScript([&](const std::string& request) -> std::vector<std::string> {
            if (request.find("Auth.Session.login") == std::string::npos) {
                return {};
            }
            return {R"({"jsonrpc":"2.0","id":)" + IdOf(request) + form + R"(,"result":{"token":")" +
                    token + R"(","user":{"name":"admin"}}})" + "\n"};
        });
        std::string taken;
        transport.FCheckAnswer = [&taken](TjqType type, std::int32_t, const THubCommType*,
                                          const nlohmann::json& result) {
            if (type == jqtAuLogin) {
                taken = result.value("token", "");
            }
        };
        connects = 0;
        ASSERT_NO_FATAL_FAILURE(Connect(server.Port()));
        transport.AddQuery(jqtAuLogin, 0, nlohmann::ordered_json::array({"admin", "hash"}));
        ASSERT_TRUE(PumpUntil([&] { return !taken.empty(); }, 20s));
        // The transport took it as the login's answer, so the log must know it too.
        EXPECT_EQ(taken, token);
        const std::string text = LogText();
        EXPECT_EQ(text.find(token), std::string::npos) << text;
        EXPECT_NE(text.find(R"("token":"***")"), std::string::npos) << text;
        transport.SetActive(false);
    }
}

// The hub adapter on a connection to the test server.
class HubHostileAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        adapter.FOnErrorEvent = [this](THubAdapter*, TjqType type, const std::string& text) {
            errors.emplace_back(type, text);
        };
        adapter.Init("127.0.0.1", server.Port(), false, 10000, nullptr);
        adapter.Transport().FOnConnectEvent = [this](THubTransport*, bool up) { connected = up; };
        adapter.Transport().SetActive(true);
        ASSERT_TRUE(PumpUntil([this] { return connected; }, 20s));
    }

    TWebSocketTestServer server;
    THubAdapter adapter{{hstAdapter}};
    bool connected = false;
    std::vector<std::pair<TjqType, std::string>> errors;
};

TEST_F(HubHostileAdapter, EventTimesNoClockCanHoldAreTheReceptionTime) {
    std::vector<TDateTime> times;
    adapter.FOnGetInitialEvent = [&times](THubAdapter*, std::uint32_t, const TStringBytes&,
                                          TDateTime time) { times.push_back(time); };
    const std::vector<std::string> stated = {
        "1e300", "18446744073709551615", "-1", "9223372036854775807", "-1e300", "1.5",
        "\"1\"", "253402300800"};
    const TDateTime before = Now();
    for (const std::string& time : stated) {
        server.SendToAll(
            R"({"jsonrpc":"2.0","method":"Adapter.Line.initialControl","params":{"deviceId":1,"raw":[4,1],"time":)" +
            time + "}}\n");
    }
    // One the hub can mean, for comparison.
    server.SendToAll(
        R"({"jsonrpc":"2.0","method":"Adapter.Line.initialControl","params":{"deviceId":1,"raw":[4,1],"time":1700000000}})"
        "\n");
    ASSERT_TRUE(PumpUntil([&] { return times.size() == stated.size() + 1; }, 20s));
    const TDateTime after = Now();
    for (std::size_t i = 0; i < stated.size(); ++i) {
        SCOPED_TRACE(stated[i]);
        EXPECT_GE(times[i], before);
        EXPECT_LE(times[i], after);
    }
    EXPECT_EQ(times.back(), UtcToLocal(UnixToDateTime(1700000000)));
}

TEST_F(HubHostileAdapter, ListsBeyondTheAddressLimitsAreCutWithOneWarning) {
    THubAdapt& lists = *adapter.Adapter();
    // Line 1: 200 devices of its own; line 2: a device behind each of 130 consoles, and
    // 129 more behind the first console.
    nlohmann::json devices = nlohmann::json::array();
    std::uint32_t id = 0;
    const auto add = [&](const std::string& path) {
        devices.push_back({{"path", path}, {"deviceId", ++id}, {"active", true}, {"type", 1}});
    };
    for (int a = 1; a <= 200; ++a) {
        add("|1|" + std::to_string(a));
    }
    for (int console = 1; console <= 130; ++console) {
        add("|2|" + std::to_string(console) + "|1");
    }
    for (int a = 2; a <= 130; ++a) {
        add("|2|1|" + std::to_string(a));
    }
    nlohmann::json lines = nlohmann::json::array();
    for (std::size_t line = 1; line <= HubMaxLines + 10; ++line) {
        lines.push_back({{"id", line}, {"active", true}});
    }
    std::size_t listed = 0;
    adapter.FOnGetEvent = [&listed](THubAdapter*, std::int32_t, TjqType) { ++listed; };
    const std::int32_t busRequest = lists.GetBusList();
    const std::int32_t devRequest = lists.GetDevList();
    server.SendToAll(
        nlohmann::json{{"jsonrpc", "2.0"}, {"id", busRequest}, {"result", lines}}.dump() + "\n" +
        nlohmann::json{{"jsonrpc", "2.0"}, {"id", devRequest}, {"result", devices}}.dump() + "\n");
    ASSERT_TRUE(PumpUntil([&listed] { return listed == 2; }, 20s));
    EXPECT_EQ(lists.BusList().size(), HubMaxLines);
    std::size_t onLine1 = 0, consoles = 0, behindFirst = 0;
    for (const auto& d : lists.DevList()) {
        onLine1 += d->bus == 1 ? 1 : 0;
        consoles += d->bus == 2 && d->Addr == 1 ? 1 : 0;
        behindFirst += d->bus == 2 && d->master == 1 ? 1 : 0;
    }
    EXPECT_EQ(onLine1, HubMaxAddresses);
    EXPECT_EQ(consoles, HubMaxAddresses);
    EXPECT_EQ(behindFirst, HubMaxAddresses);
    // Skipped: 73 on line 1, the devices of 3 consoles, and 1 + 129 - 127 behind the
    // first console.
    EXPECT_EQ(errors, (std::vector<std::pair<TjqType, std::string>>{
                          {jqtDevList, HubSkippedLinesText(10)},
                          {jqtDevList, HubSkippedDevicesText(73 + 3 + 3)}}));
    // A device the hub reports later at a full place is skipped too; the list's warning
    // stands for it.
    errors.clear();
    for (int a = 201; a <= 203; ++a) {
        server.SendToAll(
            R"({"jsonrpc":"2.0","method":"Adapter.Device.ready","params":{"path":"|1|)" +
            std::to_string(a) + R"(","deviceId":)" + std::to_string(1000 + a) +
            R"(,"active":true}})"
            "\n");
    }
    server.SendToAll(R"({"jsonrpc":"2.0","id":)" + std::to_string(lists.GetPortList()) +
                     R"(,"result":[]})"
                     "\n");
    ASSERT_TRUE(PumpUntil([&listed] { return listed == 3; }, 20s));
    EXPECT_EQ(lists.GetDevById(1201), nullptr);
    // Line 1 full, console 1 full, one device behind each of the 126 other consoles.
    EXPECT_EQ(lists.DevList().size(), 2 * HubMaxAddresses + HubMaxAddresses - 1);
    EXPECT_TRUE(errors.empty());
}

} // namespace
