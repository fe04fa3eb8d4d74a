// The simulated hub's pure parts: reading its scenario section, the line scenario behind
// a hub, and the login rule.

#include "SimHubLogin.h"
#include "SimHubScenarioJson.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(SimHubScenarioJson, ReadsLinesDevicesAndHookedDevices) {
    TSimHub hub = ParseSimHub(R"({
      "seed": 9,
      "hub": {
        "hardwareType": "KT80-WEB", "serialNumber": "S1", "login": "op", "password": "pw",
        "plainToken": true, "storedFirst": true,
        "defaultTiming": {"ack_pause": 7},
        "ports": [{"id": 4, "type": "RS485"}, {"id": 5, "active": false}],
        "lines": [
          {"id": 2, "port": 4, "protocol": "VeltaPro", "baudRate": 19200, "devices": [
            {"deviceId": 20, "address": 3, "type": 1, "version": 110, "storeInDB": false},
            {"deviceId": 21, "address": 9, "type": 0, "version": 210, "active": false, "devices": [
              {"deviceId": 22, "address": 1, "type": 4, "version": 110,
               "elements": [{"id": 1, "states": [9]}]}]}]},
          {"id": 3, "timing": {"session_pause": 99}}
        ],
        "schedule": [{"at": 1.5, "every": 10, "count": 2, "command": "lose 20"}],
        "faults": {"ignorePings": true, "dropAfter": 5, "deepLogin": 70000,
                   "rawErrors": {"22": 1104}}
      }})");
    EXPECT_EQ(hub.FInfo.FHardwareType, "KT80-WEB");
    EXPECT_EQ(hub.FLogin, "op");
    EXPECT_EQ(hub.FPassword, "pw");
    EXPECT_TRUE(hub.FPlainToken);
    EXPECT_TRUE(hub.FStoredFirst);
    EXPECT_EQ(hub.FFaults.FDeepLogin, 70000);
    EXPECT_EQ(hub.FSeed, 9u);
    ASSERT_EQ(hub.FPorts.size(), 2u);
    EXPECT_FALSE(hub.FPorts[1].FActive);
    ASSERT_EQ(hub.FLines.size(), 2u);
    EXPECT_EQ(hub.FLines[0].FProtocol, "VeltaPro");
    EXPECT_EQ(hub.FLines[0].FBaudRate, 19200);
    EXPECT_EQ(hub.FLines[0].FTiming.FAckPause, 7); // the hub's default timing
    EXPECT_EQ(hub.FLines[1].FTiming.FAckPause, 7);
    EXPECT_EQ(hub.FLines[1].FTiming.FSessionPause, 99);
    ASSERT_EQ(hub.FDevices.size(), 3u);
    struct {
        std::uint32_t id;
        int line, master, address;
        bool active;
    } expected[] = {{20, 2, -1, 3, true}, {21, 2, -1, 9, false}, {22, 2, 9, 1, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hub.FDevices[i].FDeviceId, expected[i].id);
        EXPECT_EQ(hub.FDevices[i].FLine, expected[i].line);
        EXPECT_EQ(hub.FDevices[i].FMaster, expected[i].master);
        EXPECT_EQ(hub.FDevices[i].FDevice.FAddress, expected[i].address);
        EXPECT_EQ(hub.FDevices[i].FActive, expected[i].active);
    }
    EXPECT_EQ(hub.FDevices[2].FDevice.FElements.size(), 1u);
    EXPECT_FALSE(hub.FDevices[0].FStoreInDB);
    EXPECT_TRUE(hub.FDevices[1].FStoreInDB);
    ASSERT_EQ(hub.FSchedule.size(), 1u);
    EXPECT_EQ(hub.FSchedule[0].FCommand, "lose 20");
    EXPECT_DOUBLE_EQ(hub.FSchedule[0].FEverySec, 10);
    EXPECT_TRUE(hub.FFaults.FIgnorePings);
    EXPECT_EQ(hub.FFaults.FDropAfter, 5);
    EXPECT_EQ(hub.FFaults.FRawErrors.at(22), 1104);
}

TEST(SimHubScenarioJson, ErrorsNameThePlace) {
    struct {
        const char* json;
        const char* where;
    } cases[] = {
        {R"({"hub": {"colour": 1}})", "hub: unknown key \"colour\""},
        {R"({"hub": {"lines": [{"id": 1, "port": 2}]}})", "hub.lines[0].port"},
        {R"({"hub": {"lines": [{"id": 1, "devices": [{"address": 1, "type": 1, "version": 1}]}]}})",
         "hub.lines[0].devices[0]: needs \"deviceId\""},
        {R"({"hub": {"lines": [{"id": 1, "devices": [
            {"deviceId": 4, "address": 1, "type": 1, "version": 1},
            {"deviceId": 4, "address": 2, "type": 1, "version": 1}]}]}})",
         "hub.lines[0].devices[1].deviceId"},
        {R"({"hub": {"lines": [{"id": 1, "devices": [
            {"deviceId": 4, "address": 1, "type": 1, "version": 1},
            {"deviceId": 5, "address": 1, "type": 1, "version": 1}]}]}})",
         "address 1 given twice"},
        {R"({"hub": {"lines": [{"id": 1, "devices": [{"deviceId": 4, "address": 1, "type": 1,
            "version": 1, "devices": [{"deviceId": 5, "address": 1, "type": 1, "version": 1,
            "devices": []}]}]}]}})",
         "cannot carry devices"},
        {R"({"hub": {"lines": [{"id": 1, "devices": [{"deviceId": 4, "address": 1, "type": 1,
            "version": 1, "elements": [{"id": 1, "adc": "x"}]}]}]}})",
         "hub.lines[0].devices[0].elements[0].adc"},
        {R"({"hub": {"faults": {"rawErrors": {"x": 1104}}}})", "hub.faults.rawErrors"},
        {R"({"hub": {"schedule": [{"at": 1}]}})", "hub.schedule[0]: needs \"command\""},
        {R"({"hub": {}, "device": []})", "unknown key \"device\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ParseSimHub(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const ESimScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

TEST(SimHubScenario, LineScenarioSitsOnOneLineWithConsolesHookedDevicesBehindThem) {
    TSimScenario line;
    line.FDevices.resize(2);
    line.FDevices[0].FAddress = 4;
    line.FDevices[1].FAddress = 9;
    TSimConsole console;
    console.FAddress = 3;
    console.FType = 0;
    console.FVersion = 210;
    console.FDevices.resize(2);
    console.FDevices[0].FAddress = 1;
    console.FDevices[1].FAddress = 2;
    line.FConsoles.push_back(console);
    TSimHub hub = SimHubFromLine(line);
    ASSERT_EQ(hub.FLines.size(), 1u);
    ASSERT_EQ(hub.FDevices.size(), 5u);
    std::vector<std::tuple<std::uint32_t, int, int>> got; // id, master, address
    for (const auto& d : hub.FDevices) {
        EXPECT_EQ(d.FLine, 1);
        got.emplace_back(d.FDeviceId, d.FMaster, d.FDevice.FAddress);
    }
    EXPECT_EQ(got, (std::vector<std::tuple<std::uint32_t, int, int>>{
                       {4, -1, 4}, {9, -1, 9}, {3, -1, 3}, {128, 3, 1}, {129, 3, 2}}));
    EXPECT_EQ(hub.FDevices[2].FDevice.FType, 0);
    EXPECT_EQ(hub.FDevices[2].FDevice.FVersion, 210);

    // The same line copied onto three hub lines, each on its own port.
    TSimHub three = SimHubFromLine(line, 3);
    ASSERT_EQ(three.FLines.size(), 3u);
    ASSERT_EQ(three.FPorts.size(), 3u);
    EXPECT_EQ(three.FLines[2].FPort, 3);
    ASSERT_EQ(three.FDevices.size(), 15u);
    std::set<std::uint32_t> ids;
    for (const auto& d : three.FDevices)
        ids.insert(d.FDeviceId);
    EXPECT_EQ(ids.size(), 15u);
    EXPECT_EQ(three.FDevices[10].FDeviceId, 2004u);
    EXPECT_EQ(three.FDevices[10].FLine, 3);
    EXPECT_EQ(three.FDevices[14].FDeviceId, 2129u);
    EXPECT_EQ(three.FDevices[14].FMaster, 3);
}

TEST(SimHubLogin, HashIsSha256OfSaltBytesAndPasswordIn1251) {
    // Known values worked out apart from this code.
    const std::string salt = "AAECAwQFBgcICQoLDA0ODw=="; // bytes 0..15
    EXPECT_EQ(SimBase64UrlEncode({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), salt);
    struct {
        const char* password;
        const char* hash;
    } cases[] = {
        {"пароль", "Zmio2cT9vzjJU62oK37IBvRkaHEEmGFXLjX1u4qDuWA="},
        {"admin", "L8rfqRjrqPFIzI1bHapd_VEvfa0TkNFxVW0Jb5n5Z6I="},
        {"", "vkXLJgW_Nr695oSEGijw_UPGmFCj3OX-26aZKO46iZE="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(SimHubPassHash(c.password, salt), c.hash);
    }
    // Padding is optional on input.
    EXPECT_EQ(SimHubPassHash("admin", "AAECAwQFBgcICQoLDA0ODw"), cases[1].hash);
}

TEST(SimHubLogin, SaltsDifferAndDecodeToSixteenBytes) {
    std::mt19937 random(1);
    std::string a = SimHubNewSalt(random), b = SimHubNewSalt(random);
    EXPECT_NE(a, b);
    EXPECT_EQ(SimBase64UrlDecode(a).size(), 16u);
    EXPECT_EQ(a.find_first_of("+/"), std::string::npos);
}

} // namespace
