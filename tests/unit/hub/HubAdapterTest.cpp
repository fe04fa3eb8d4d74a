// The hub adapter's handling of answers and notifications, driven as the transport would
// drive it, without a socket: what it stores, what it raises, and what it asks next.

#include "hub/HubAdapter.h"

#include "hub/HubPassHash.h"
#include "hub/HubTransport.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using nlohmann::json;

// Feeds THubAdapter's CheckAnswer and CheckEvent directly with parsed JSON, as the transport
// would, and checks what the adapter stores, raises and queues. TRecorder binds the owner
// callbacks and appends each call to a vector, so a test can compare the whole sequence
// afterwards. SentTypes reads the transport's command list to see which requests the adapter
// queued in reply. Each test builds a fresh adapter with hstAdapter and hstAuth, and creates the
// recorder before feeding anything in, so no callback is missed.
struct TRecorder {
    std::vector<std::pair<std::int32_t, TjqType>> gets;
    std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> raws;
    struct TState {
        std::uint32_t id;
        THubDeviceState state;
        // The adapter's stored device, or null when the id is unknown or was just removed.
        THubDevType* entry;
    };
    std::vector<TState> states;
    std::vector<std::pair<TjqType, std::string>> errors;
    std::vector<std::pair<std::int32_t, bool>> updater;
    // Counts auth events; the flag is not kept.
    int auths = 0;

    // The lambdas capture this, so the recorder must stay alive for as long as the adapter may
    // call them; each test keeps both in the same scope.
    explicit TRecorder(THubAdapter& a) {
        a.FOnGetEvent = [this](THubAdapter*, std::int32_t id, TjqType t) {
            gets.emplace_back(id, t);
        };
        a.FOnGetRawEvent = [this](THubAdapter*, std::int32_t id, const TStringBytes& b) {
            raws.emplace_back(id, b.AsBytes());
        };
        a.FOnDeviceState = [this](THubAdapter*, std::uint32_t id, THubDeviceState s,
                                  THubDevType* e) {
            states.push_back({id, s, e});
        };
        a.FOnErrorEvent = [this](THubAdapter*, TjqType t, const std::string& m) {
            errors.emplace_back(t, m);
        };
        a.FOnUpdaterStatus = [this](THubAdapter*, std::int32_t p, bool f) {
            updater.emplace_back(p, f);
        };
        a.FOnAuthEvent = [this](THubAdapter*, bool) { ++auths; };
    }
};

// Returns the query types in the transport's command list, in queue order; no socket is opened, so
// nothing leaves the process.
std::vector<TjqType> SentTypes(THubAdapter& adapter) {
    std::vector<TjqType> types;
    for (const auto& entry : adapter.Transport().CommList()) {
        types.push_back(entry.cType);
    }
    return types;
}

// Only integer members are kept, each as its low byte: 300 becomes 44 (300 − 256) and -1 becomes
// 255, while "x" is dropped. An empty array still raises the event, with no bytes. A 300-member
// answer is cut to 255 bytes, the last of them 254.
TEST(HubAdapter, RawAnswersBecomeBytes) {
    THubAdapter adapter({hstAdapter, hstAuth});
    TRecorder rec(adapter);
    adapter.CheckAnswer(jqtrawCmd, 7, nullptr, json::parse(R"([1, 300, "x", 2, -1])"));
    adapter.CheckAnswer(jqtrawCmd, 8, nullptr, json::array());
    json many = json::array();
    for (int i = 0; i < 300; ++i) {
        many.push_back(i);
    }
    adapter.CheckAnswer(jqtrawCmd, 9, nullptr, many);
    ASSERT_EQ(rec.raws.size(), 3u);
    EXPECT_EQ(rec.raws[0].first, 7);
    EXPECT_EQ(rec.raws[0].second, (std::vector<std::uint8_t>{1, 44, 2, 255}));
    EXPECT_TRUE(rec.raws[1].second.empty());
    EXPECT_EQ(rec.raws[2].second.size(), 255u);
    EXPECT_EQ(rec.raws[2].second[254], 254);
}

// A login answer counts when it is a bare token string or an object with a non-empty token. An
// object without a token, an empty token or a number leaves the adapter unauthorized and raises no
// error.
TEST(HubAdapter, LoginTokenAsTextOrObject) {
    struct TCase {
        const char* result;
        bool authorized;
        const char* token;
    };
    const TCase cases[] = {
        {R"("tok-1")", true, "tok-1"},
        {R"({"token":"tok-2","user":{"name":"admin","role":"root"}})", true, "tok-2"},
        {R"({"user":{"name":"admin"}})", false, ""},
        {R"({"token":""})", false, ""},
        {R"(17)", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        THubAdapter adapter({hstAdapter, hstAuth});
        TRecorder rec(adapter);
        adapter.CheckAnswer(jqtAuLogin, 3, nullptr, json::parse(c.result));
        EXPECT_EQ(adapter.Authorized(), c.authorized);
        EXPECT_EQ(adapter.Auth()->AuthToken(), c.token);
        EXPECT_EQ(rec.auths, c.authorized ? 1 : 0);
        EXPECT_TRUE(rec.errors.empty());
        // Once logged in the defaults are asked for, before the owner hears of the login.
        const std::vector<TjqType> expected =
            c.authorized ? std::vector<TjqType>{jqtDefTimings, jqtDefOptions}
                         : std::vector<TjqType>{};
        EXPECT_EQ(SentTypes(adapter), expected);
    }
}

TEST(HubAdapter, SaltLeadsToTheLoginWithTheHash) {
    THubAdapter adapter({hstAdapter, hstAuth});
    std::vector<std::string> sent;
    adapter.FOnSendMsgEvent = [&](THubAdapter*, const std::string& m) { sent.push_back(m); };
    TRecorder rec(adapter);
    // Login queues the start request; its answer, the salt, triggers the login request.
    adapter.Auth()->Login("admin", "secret");
    // An escaped salt is unescaped before it is hashed.
    adapter.CheckAnswer(jqtAuStart, 1, nullptr, json("c2Fs\\/dA=="));
    EXPECT_EQ(SentTypes(adapter), (std::vector<TjqType>{jqtAuStart, jqtAuLogin}));
    EXPECT_TRUE(rec.errors.empty());
    // This shows only that the unescaped salt hashes to a value; the login's contents are not
    // compared.
    EXPECT_FALSE(MakePassHash("secret", "c2Fs/dA==").empty());
    // A salt that is no text is ignored.
    adapter.CheckAnswer(jqtAuStart, 2, nullptr, json(5));
    EXPECT_EQ(SentTypes(adapter).size(), 2u);
}

// Only the list answers and the undefined type raise FOnGetEvent; the timing defaults and the ping
// do not, and a device-list answer that is not an array raises nothing. The line stored later
// carries ack_pause 11 in tm1, so the line reader uses the defaults stored from the earlier
// answer.
TEST(HubAdapter, ListAnswersFillTheListsAndAreTold) {
    THubAdapter adapter({hstAdapter, hstAuth});
    TRecorder rec(adapter);
    adapter.CheckAnswer(jqtDefTimings, 1, nullptr, json::parse(R"({"ack_pause":11})"));
    adapter.CheckAnswer(jqtbusList, 5, nullptr, json::parse(R"([{"id":2,"protocol":"velta"}])"));
    adapter.CheckAnswer(jqtDevList, 6, nullptr, json::object()); // no array: nothing
    adapter.CheckAnswer(jqtDevList, 7, nullptr,
                        json::parse(R"([{"path":"|2|4","deviceId":3,"active":true}])"));
    adapter.CheckAnswer(jqtPing, 8, nullptr, json::object());
    adapter.CheckAnswer(jtqUndefined, 9, nullptr, json::object());
    EXPECT_EQ(rec.gets, (std::vector<std::pair<std::int32_t, TjqType>>{
                            {5, jqtbusList}, {7, jqtDevList}, {9, jtqUndefined}}));
    EXPECT_EQ(adapter.Adapter()->BusList().at(0)->Timings.tm1, 11);
    EXPECT_EQ(adapter.Adapter()->DevList().size(), 1u);
}

// Each answer that carries an error queues the same request again: two timing errors give two
// timing requests, and one options error gives one options request. Fields next to the error are
// still read, and the later answer without noAnswerCountAllow keeps the 6, so the defaults change
// field by field.
TEST(HubAdapter, DefaultsAnsweredWithAnErrorAreAskedAgain) {
    THubAdapter adapter({hstAdapter, hstAuth});
    adapter.CheckAnswer(jqtDefTimings, 1, nullptr, json::parse(R"({"error":1})"));
    adapter.CheckAnswer(jqtDefTimings, 2, nullptr, json::parse(R"({"error":1})"));
    adapter.CheckAnswer(jqtDefOptions, 3, nullptr,
                        json::parse(R"({"error":1,"noAnswerCountAllow":6})"));
    adapter.CheckAnswer(jqtDefOptions, 4, nullptr, json::parse(R"({"enableRelay":true})"));
    EXPECT_EQ(SentTypes(adapter),
              (std::vector<TjqType>{jqtDefTimings, jqtDefTimings, jqtDefOptions}));
    EXPECT_EQ(adapter.DefBusOptions(), (TBusOptions{false, false, 6, true}));
}

// Event names match in any case. Lost for the unknown id 99 still raises a state event, with a
// null entry, while an id given as text raises nothing.
TEST(HubAdapter, DeviceNotifications) {
    THubAdapter adapter({hstAdapter, hstAuth});
    TRecorder rec(adapter);
    adapter.CheckAnswer(jqtDevList, 1, nullptr, json::parse(R"([
        {"path":"|1|5","deviceId":5,"active":true,"type":2},
        {"path":"|1|7","deviceId":7,"active":true,"type":2},
        {"path":"|1|9","deviceId":9,"active":true,"type":2}])"));
    THubDevType* nine = adapter.Adapter()->GetDevById(9);

    adapter.CheckEvent("adapter.device.LOST", json::parse(R"({"deviceId":9})"));
    adapter.CheckEvent("Adapter.Device.lost", json::parse(R"({"deviceId":99})"));
    adapter.CheckEvent("Adapter.Device.lost", json::parse(R"({"deviceId":"9"})"));
    EXPECT_EQ(nine->dState, hdsLost);
    // Ready for a listed device leaves its stored state; the event says ready.
    adapter.CheckEvent("Adapter.Device.ready",
                       json::parse(R"({"path":"|1|9","deviceId":9,"active":true,"type":3})"));
    EXPECT_EQ(nine->dState, hdsLost);
    EXPECT_EQ(nine->dType, 3);
    adapter.CheckEvent("Adapter.Device.onChange",
                       json::parse(R"({"path":"|1|9","deviceId":9,"active":false})"));
    adapter.CheckEvent("Adapter.Device.changeRsAddress",
                       json::parse(R"({"deviceId":9,"newRS":12})"));
    EXPECT_EQ(nine->Addr, 12);
    // onRemove takes a bare array of ids, removes each one and reports it as removed with no
    // entry.
    adapter.CheckEvent("Adapter.Device.onRemove", json::parse("[5, 7]"));

    // The seven events in order: lost 9, lost 99, ready 9, offline from onChange with active
    // false, offline from changeRsAddress, then removed 5 and removed 7.
    ASSERT_EQ(rec.states.size(), 7u);
    EXPECT_EQ(rec.states[0].state, hdsLost);
    EXPECT_EQ(rec.states[0].entry, nine);
    EXPECT_EQ(rec.states[1].id, 99u);
    EXPECT_EQ(rec.states[1].entry, nullptr);
    EXPECT_EQ(rec.states[2].state, hdsReady);
    EXPECT_EQ(rec.states[2].entry, nine);
    EXPECT_EQ(rec.states[3].state, hdsOffline);
    EXPECT_EQ(rec.states[4].state, hdsOffline);
    EXPECT_EQ(rec.states[5].id, 5u);
    EXPECT_EQ(rec.states[5].state, hdsRemoved);
    EXPECT_EQ(rec.states[5].entry, nullptr);
    EXPECT_EQ(rec.states[6].id, 7u);
    ASSERT_EQ(adapter.Adapter()->DevList().size(), 1u);
    EXPECT_EQ(adapter.Adapter()->DevList()[0]->Id, 9u);
}

TEST(HubAdapter, LineNotificationsAndInitialControl) {
    THubAdapter adapter({hstAdapter, hstAuth});
    std::vector<std::int32_t> changed, removed;
    adapter.FOnChangeBusEvent = [&](THubAdapter*, std::int32_t id, THubBusType* bus) {
        EXPECT_EQ(bus->Id, id);
        changed.push_back(id);
    };
    adapter.FOnDelBusEvent = [&](THubAdapter*, std::int32_t id, bool deleted) {
        EXPECT_TRUE(deleted);
        removed.push_back(id);
    };
    std::vector<std::uint8_t> initial;
    TDateTime initialTime = 0;
    adapter.FOnGetInitialEvent = [&](THubAdapter*, std::uint32_t id, const TStringBytes& bytes,
                                     TDateTime time) {
        EXPECT_EQ(id, 4u);
        initial = bytes.AsBytes();
        initialTime = time;
    };
    adapter.CheckEvent("Adapter.Line.onChange", json::parse(R"({"id":3,"protocol":"velta"})"));
    adapter.CheckEvent("Adapter.Line.onChange", json::parse(R"({"protocol":"velta"})"));
    adapter.CheckEvent("Adapter.Line.onRemove", json::parse(R"({"lineID":3})"));
    adapter.CheckEvent("Adapter.Line.initialControl",
                       json::parse(R"({"deviceId":4,"raw":[4,2,"x",513],"time":86400})"));
    adapter.CheckEvent("Adapter.Line.initialControl", json::parse(R"({"deviceId":4})"));
    EXPECT_EQ(changed, std::vector<std::int32_t>{3});
    EXPECT_EQ(removed, std::vector<std::int32_t>{3});
    EXPECT_TRUE(adapter.Adapter()->BusList().empty());
    EXPECT_EQ(initial, (std::vector<std::uint8_t>{4, 2, 1}));
    EXPECT_NEAR(LocalToUtc(initialTime), EncodeDateTime(1970, 1, 2), 1e-6);
}

// Status values match in any case. update reports its percent, or 0 when percent is missing, as
// not finished, and success reports finished. failure reports not finished and also raises one
// jqtUpdWrite error with empty text. An unknown value reports 0 even when a percent is given, and
// a status without a value reports nothing.
TEST(HubAdapter, UpdaterStatus) {
    THubAdapter adapter({hstAdapter, hstAuth});
    TRecorder rec(adapter);
    adapter.CheckEvent("Updater.Status", json::parse(R"({"value":"UPDATE","percent":40})"));
    adapter.CheckEvent("Updater.Status", json::parse(R"({"value":"update"})"));
    adapter.CheckEvent("Updater.Status", json::parse(R"({"value":"success"})"));
    adapter.CheckEvent("Updater.Status", json::parse(R"({"value":"failure"})"));
    adapter.CheckEvent("Updater.Status", json::parse(R"({"value":"other","percent":3})"));
    adapter.CheckEvent("Updater.Status", json::parse(R"({"percent":3})"));
    EXPECT_EQ(rec.updater, (std::vector<std::pair<std::int32_t, bool>>{
                               {40, false}, {0, false}, {0, true}, {0, false}, {0, false}}));
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].first, jqtUpdWrite);
    EXPECT_EQ(rec.errors[0].second, "");
}

} // namespace
