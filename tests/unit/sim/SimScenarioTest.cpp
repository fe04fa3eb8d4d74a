// The simulator's pure parts: scenario reading, tagged values, the framer, the device's
// journal and schedule, the fault plan.

#include "SimCounters.h"
#include "SimDeviceState.h"
#include "SimFaults.h"
#include "SimFramer.h"
#include "SimHubScenarioJson.h"
#include "SimLine.h"
#include "SimScenarioJson.h"
#include "line/LineFrames.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

using Bytes = std::vector<std::uint8_t>;

namespace {

TEST(SimTaggedValue, EncodesEachTag) {
    struct {
        TSimTaggedValue value;
        Bytes bytes;
    } cases[] = {
        {TSimTaggedValue::Integer(81), {1, 1, 81}},
        {TSimTaggedValue::Integer(65536), {1, 3, 0, 0, 1}},
        {TSimTaggedValue::Integer(5, 2), {1, 2, 5, 0}},
        {TSimTaggedValue::Integer(-1), {2, 1, 0xFF}},
        {TSimTaggedValue::Integer(-300), {2, 2, 0xD4, 0xFE}},
        {TSimTaggedValue::Fixed(12.5), {3, 2, 128, 12}},
        {TSimTaggedValue::Fixed(-1.5), {6, 2, 0x80, 0xFF}},
        {TSimTaggedValue::Text("ab"), {5, 2, 'a', 'b'}},
        {TSimTaggedValue::Bytes({16, 2}), {9, 2, 16, 2}},
        {TSimTaggedValue::Marker(254), {254}},
        {TSimTaggedValue::Raw({3, 2, 1}), {3, 2, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.Encode(), c.bytes);
    TSimTaggedValue list = TSimTaggedValue::Marker(8);
    list.FFixedList = {1.5, 2.0};
    EXPECT_EQ(list.Encode(), (Bytes{8, 4, 128, 1, 0, 2}));
}

TEST(SimScenarioJson, ReadsEveryField) {
    const char* source = std::getenv("ZONARI_SOURCE");
    ASSERT_NE(source, nullptr);
    TSimScenario s = LoadSimScenarioFile(std::string(source) + "/data/sim/full.json");
    EXPECT_EQ(s.FLine.FBaud, 19200);
    EXPECT_TRUE(s.FUdp.FAck);
    EXPECT_DOUBLE_EQ(s.FFaults.FDrop, 0.02);
    ASSERT_EQ(s.FSilent.size(), 1u);
    const TSimDevice* panel = s.FindDevice(1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->FSubVersion, 3);
    EXPECT_EQ(panel->FConfigMinVersion, 300);
    ASSERT_EQ(panel->FElements.size(), 5u);
    EXPECT_EQ(panel->FElements[0].FResistance, 70000u);
    EXPECT_EQ(panel->FElements[4].F87.at(13).Encode(), (Bytes{8, 4, 128, 1, 64, 2}));
    EXPECT_EQ(panel->FElements[4].F57.at(5).FLength, 4);
    EXPECT_EQ(panel->FElements[4].F57.at(9).FKind, TSimParam57::PK_CODES);
    ASSERT_EQ(panel->FEvents.size(), 6u);
    EXPECT_EQ(panel->FEvents[0].FCount, 5);
    EXPECT_TRUE(panel->FEvents[2].FEvent.FStamp.has_value());
    EXPECT_TRUE(panel->FEvents[3].FEvent.FStamped);
    EXPECT_DOUBLE_EQ(panel->FEvents[3].FEvent.FStampOffsetSec, 900);
    ASSERT_TRUE(s.FindDevice(2)->FFaults.has_value());
    EXPECT_TRUE(s.FindDevice(4)->FInLoader);
    EXPECT_FALSE(s.FindDevice(5)->FClockSet);
    EXPECT_EQ(s.FindDevice(7)->FAbsent.size(), 2u);
    EXPECT_EQ(s.FindDevice(6)->FLateCommand, 87);
}

// A device late once with one command: only its first answer to that command is late.
TEST(SimLine, LateCommandDelaysOnlyTheAnswersToThatCommand) {
    TSimDevice device;
    device.FAddress = 3;
    device.FElements.emplace_back();
    device.FLateAnswers = 1;
    device.FLateMs = 700;
    device.FLateCommand = 27;
    TSimScenario scenario;
    scenario.FDevices = {device};
    TSimLine line(scenario);
    const auto request = [](TStringBytes frame) {
        return LineFrames::SealRequest(frame, TSessionKeys()).Wire.AsBytes();
    };
    using namespace std::chrono_literals;
    struct {
        TStringBytes Frame;
        std::chrono::steady_clock::duration Delay;
    } steps[] = {
        {{3, 6, 0, 13, 0, 0}, 0ms}, // another command: in time
        {{3, 6, 0, 27, 1, 0}, 700ms},
        {{3, 6, 0, 27, 1, 0}, 0ms}, // late once only
        {{3, 6, 0, 13, 0, 0}, 0ms},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(line.HandleFrame(request(step.Frame)).has_value());
        EXPECT_EQ(line.TakeAnswerDelay(), step.Delay);
    }
}

TEST(SimScenarioJson, BuiltInScenarioIsTheShippedDefault) {
    TSimScenario s = DefaultSimScenario();
    EXPECT_GE(s.FDevices.size(), 5u);
    const char* source = std::getenv("ZONARI_SOURCE");
    ASSERT_NE(source, nullptr);
    TSimScenario shipped = LoadSimScenarioFile(std::string(source) + "/data/sim/default.json");
    ASSERT_EQ(shipped.FDevices.size(), s.FDevices.size());
    for (std::size_t i = 0; i < s.FDevices.size(); ++i) {
        EXPECT_EQ(shipped.FDevices[i].FAddress, s.FDevices[i].FAddress);
        EXPECT_EQ(shipped.FDevices[i].FType, s.FDevices[i].FType);
    }
}

TEST(SimScenarioJson, ErrorsNameThePlace) {
    struct {
        const char* json;
        const char* place;
    } cases[] = {
        {R"({"devices":[{"address":1,"type":1,"version":1,"colour":3}]})",
         "devices[0]: unknown key \"colour\""},
        {R"({"devices":[{"address":128,"type":1,"version":1}]})", "devices[0].address"},
        {R"({"devices":[{"address":1,"type":1}]})", "devices[0]: needs"},
        {R"({"devices":[{"address":1,"type":1,"version":1},{"address":1,"type":2,"version":1}]})",
         "address 1 given twice"},
        {R"({"devices":[{"address":1,"type":1,"version":300,"versionBytes":1}]})",
         "devices[0].version"},
        {R"({"devices":[{"address":1,"type":1,"version":1,"events":[{"code":5,"answer":3}]}]})",
         "devices[0].events[0].answer"},
        {R"({"devices":[{"address":1,"type":1,"version":1,"events":[{"code":5,"stamp":[1,2]}]}]})",
         "events[0].stamp"},
        {R"({"devices":[{"address":1,"type":1,"version":1,"elements":[{"id":1,"cmd87":{"x":1}}]}]})",
         "cmd87: key \"x\""},
        {R"({"faults":{"drop":2}})", "faults.drop"},
        {R"({"consoles":[{"address":3,"own":{"address":128}}]})", "consoles[0].own.address"},
        {R"({"consoles":[{"address":3,"own":[]}]})", "consoles[0].own: must be an object"},
        {R"({"devices":[)", "not valid JSON"},
    };
    for (const auto& c : cases) {
        try {
            ParseSimScenario(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ESimScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.place), std::string::npos) << e.what();
        }
    }
}

Bytes Sealed(std::uint8_t address, const Bytes& part) {
    return LineFrames::SealRequest(LineFrames::BuildRequest(address, TStringBytes(part)),
                                   TSessionKeys())
        .Wire.AsBytes();
}

TEST(SimFramer, CutsFramesOutOfNoiseAndGivesUpStalePartials) {
    using namespace std::chrono;
    TSimFramer framer(milliseconds(50));
    auto t0 = steady_clock::now();
    Bytes a = Sealed(5, {13, 0, 0});
    Bytes b = Sealed(6, {1, 0, 1});
    Bytes stream{0xFF};
    stream.insert(stream.end(), a.begin(), a.end());
    stream.push_back(0xFF);
    stream.insert(stream.end(), b.begin(), b.begin() + 3);
    auto frames = framer.Push(stream, t0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].FBytes, a);
    frames = framer.Push(Bytes(b.begin() + 3, b.end()), t0 + milliseconds(5));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].FBytes, b);
    EXPECT_EQ(frames[0].FLastByte, t0 + milliseconds(5));
    EXPECT_EQ(framer.TakeJunkRuns(), 2u);

    // A length byte that promises more than ever comes: after the gap the rest is searched.
    Bytes promise{0x01, 0x40};
    promise.insert(promise.end(), a.begin(), a.end());
    EXPECT_TRUE(framer.Push(promise, t0).empty());
    EXPECT_TRUE(framer.Expire(t0 + milliseconds(10)).empty());
    frames = framer.Expire(t0 + milliseconds(60));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].FBytes, a);
    EXPECT_FALSE(framer.HasPartial());
}

TSimNow At(double sec) {
    TSimNow now;
    now.FSinceStart = sec;
    now.FWall = std::chrono::system_clock::now();
    return now;
}

TEST(SimDeviceState, ScheduleFillsTheJournalAndAbsenceResetsTheDevice) {
    TSimDevice d;
    d.FAddress = 3;
    TSimScheduledEvent repeated;
    repeated.FEvent.FCode = 5;
    repeated.FAtSec = 1;
    repeated.FEverySec = 2;
    repeated.FCount = 3;
    TSimScheduledEvent once;
    once.FEvent.FCode = 6;
    once.FAtSec = 4;
    d.FEvents = {repeated, once};
    d.FAbsent = {{10, 5}};
    TSimDeviceState state(d, At(0));

    state.Advance(At(0.5));
    EXPECT_EQ(state.PendingEvents(), 0u);
    state.Advance(At(4)); // 1, 3 and the one-off at 4
    EXPECT_EQ(state.PendingEvents(), 3u);
    state.Advance(At(9)); // the third repetition at 5, then no more
    EXPECT_EQ(state.PendingEvents(), 4u);

    state.Handle(17, {9, 9}, At(9));
    EXPECT_EQ(state.SessionKey(), 9);
    EXPECT_FALSE(state.IsPresent(At(12)));
    state.Advance(At(12));
    state.Advance(At(16));
    EXPECT_TRUE(state.IsPresent(At(16)));
    EXPECT_EQ(state.SessionKey(), 0) << "a device that comes back has forgotten its key";
    EXPECT_EQ(state.PendingEvents(), 4u) << "its journal survives";

    // The journal is offered in order and emptied by receipts.
    auto first = state.Handle(1, {0, 1}, At(16));
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[1], 5);
    EXPECT_FALSE(state.Handle(3, {0, 1}, At(16)));
    EXPECT_EQ(state.PendingEvents(), 3u);
    // A receipt without an offered event removes nothing.
    state.Handle(3, {0, 1}, At(16));
    EXPECT_EQ(state.PendingEvents(), 3u);
}

// A line whose clock starts at its first frame: a scenario's times hold however late the
// master starts. Any frame starts it, even one no device takes.
TEST(SimLine, ClockStartsAtTheFirstFrameWhenTheScenarioSaysSo) {
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point t) {
        return std::chrono::duration<double>(Clock::now() - t).count();
    };
    TSimScenario waiting;
    waiting.FLine.FClockAtFirstFrame = true;
    const Clock::time_point created = Clock::now();
    TSimLine line(waiting);
    TSimLine running{TSimScenario{}};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(line.Now().FSinceStart, 0.0);
    EXPECT_GE(running.Now().FSinceStart, 0.05);

    const Clock::time_point heard = Clock::now();
    const std::vector<std::uint8_t> noise{0x7F};
    EXPECT_FALSE(line.HandleFrame(noise));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double since = line.Now().FSinceStart;
    EXPECT_GE(since, 0.02);
    EXPECT_LE(since, secondsSince(heard));
    EXPECT_LT(since, secondsSince(created) - 0.05) << "counted from the frame, not the start";
}

TEST(SimFaultPlan, SharesWindowsAndSeeds) {
    TSimFaultPlan plan(5);
    EXPECT_EQ(plan.Decide(0), SF_NONE);
    TSimFaultShares all;
    all.FCorruptCrc = 1;
    plan.SetShares(all);
    EXPECT_EQ(plan.Decide(0), SF_CORRUPT_CRC);
    TSimFaultShares own;
    own.FWrongAddress = 1;
    EXPECT_EQ(plan.Decide(0, &own), SF_WRONG_ADDRESS);
    plan.SetSilentWindows({{10, 2}});
    EXPECT_EQ(plan.Decide(11), SF_SILENT);
    EXPECT_EQ(plan.Decide(12.5), SF_CORRUPT_CRC);

    TSimFaultShares half;
    half.FDrop = 0.5;
    TSimFaultPlan a(42), b(42);
    a.SetShares(half);
    b.SetShares(half);
    int dropped = 0;
    for (int i = 0; i < 200; ++i) {
        ESimFault fa = a.Decide(0);
        EXPECT_EQ(fa, b.Decide(0));
        dropped += fa == SF_DROP;
    }
    EXPECT_GT(dropped, 50);
    EXPECT_LT(dropped, 150);
}

TEST(SimCounters, JsonCarriesTheCounts) {
    TSimCounters c;
    c.FRequests = 3;
    c.FByCommand[1] = 2;
    c.FByCommand[13] = 1;
    c.FDropped = 1;
    auto j = nlohmann::json::parse(c.ToJson());
    EXPECT_EQ(j["requests"], 3);
    EXPECT_EQ(j["byCommand"]["1"], 2);
    EXPECT_EQ(j["byCommand"]["13"], 1);
    EXPECT_FALSE(j["byCommand"].contains("3"));
    EXPECT_EQ(j["dropped"], 1);
    EXPECT_NE(c.ToText().find("command 13: 1"), std::string::npos);
}

} // namespace

namespace {

// The shipped scenarios show off the shipped descriptions: every device of a described
// type has the elements its type and version have in data/storage.json.
void ExpectElementsAsDescribed(const nlohmann::json& storage, const TSimDevice& d) {
    const nlohmann::json* best = nullptr;
    for (const auto& device : storage["devices"])
        if (device["id"] == d.FType)
            for (const auto& version : device["elements"])
                if (version["version"].get<int>() <= d.FVersion &&
                    (!best || version["version"] > (*best)["version"]))
                    best = &version;
    ASSERT_NE(best, nullptr) << "type " << d.FType << " version " << d.FVersion;
    if (d.FInLoader)
        return;
    std::set<int> described, simulated;
    for (const auto& e : (*best)["elements"])
        described.insert(e["id"].get<int>());
    for (const auto& e : d.FElements)
        simulated.insert(e.FId);
    EXPECT_EQ(simulated, described);
}

nlohmann::json ShippedStorage() {
    const char* source = std::getenv("ZONARI_SOURCE");
    std::ifstream in(std::string(source ? source : ".") + "/data/storage.json");
    return nlohmann::json::parse(in);
}

TEST(SimScenarioJson, DefaultDevicesMatchTheShippedDescriptions) {
    const nlohmann::json storage = ShippedStorage();
    std::set<int> types;
    for (const TSimDevice& d : DefaultSimScenario().FDevices) {
        SCOPED_TRACE(d.FAddress);
        types.insert(d.FType);
        ExpectElementsAsDescribed(storage, d);
    }
    for (int type = 0; type <= 12; ++type)
        EXPECT_TRUE(types.count(type)) << "type " << type;
}

TEST(SimScenarioJson, ConsoleScenarioMatchesTheShippedDescriptions) {
    const nlohmann::json storage = ShippedStorage();
    const TSimScenario consoles =
        LoadSimScenarioFile(std::string(std::getenv("ZONARI_SOURCE")) + "/data/sim/console.json");
    ASSERT_EQ(consoles.FConsoles.size(), 2u);
    for (const TSimConsole& c : consoles.FConsoles) {
        SCOPED_TRACE("console " + std::to_string(c.FAddress));
        ASSERT_TRUE(c.FOwn.has_value());
        EXPECT_EQ(c.FOwn->FType, c.FType);
        EXPECT_EQ(c.FOwn->FVersion, c.FVersion);
        ExpectElementsAsDescribed(storage, *c.FOwn);
        for (const TSimDevice& d : c.FDevices) {
            SCOPED_TRACE(d.FAddress);
            if (d.FType <= 12)
                ExpectElementsAsDescribed(storage, d);
        }
    }
}

TEST(SimScenarioJson, HubDemoDevicesMatchTheShippedDescriptions) {
    const nlohmann::json storage = ShippedStorage();
    const TSimHub hub =
        LoadSimHubFile(std::string(std::getenv("ZONARI_SOURCE")) + "/data/sim/hub-demo.json");
    EXPECT_EQ(hub.FLines.size(), 3u);
    int hooked = 0;
    for (const TSimHubDevice& d : hub.FDevices) {
        SCOPED_TRACE(d.FDeviceId);
        hooked += d.FMaster >= 0;
        ExpectElementsAsDescribed(storage, d.FDevice);
    }
    EXPECT_GE(hub.FDevices.size(), 8u);
    EXPECT_GE(hooked, 2);
}

} // namespace
