// The multi-port manager with a port in console mode: consoles and their devices reach
// the manager's callbacks with Sender 2 and the console's record.
#include "VeltaSim.h"
#include "common/Registry.h"
#include "line/MRSS.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

TEST(ManagerConsole, FastSearchFindsConsolesAndReportsTheirDevices) {
    static const std::string file =
        (std::filesystem::temp_directory_path() /
         ("zonari-manager-console-" + std::to_string(getpid()) + ".ini"))
            .string();
    setenv("ZONARI_REGISTRY", file.c_str(), 1);
    std::filesystem::remove(file);

    TSimScenario sc;
    TSimConsole console;
    console.FAddress = 9;
    console.FType = 50;
    console.FVersion = 210;
    TSimDevice device;
    device.FAddress = 4;
    device.FType = 4;
    device.FVersion = 112;
    console.FDevices = {device};
    sc.FConsoles = {console};
    TVeltaSim sim(sc);
    ASSERT_TRUE(sim.Start());
    const std::string key = "SOFTWARE\\KORDO\\VELTA\\RS\\PORT1";
    TRegistryStore& reg = TRegistryStore::Default();
    ASSERT_TRUE(reg.WriteString(key, "DEVICE", sim.SlavePath()));
    ASSERT_TRUE(reg.WriteString(key, "LOOPINTERFACE", "PKUINTERFACE1_0"));
    ASSERT_TRUE(reg.WriteInteger(key, "TimeoutConstant", 40));

    TMRSS mrss;
    struct TNews {
        int Port, Addr, Type, Sender, Console;
    };
    std::vector<TNews> found, lost;
    std::vector<std::pair<int, int>> hooked; // console, hook
    std::vector<int> events;
    mrss.OnMNewDevice = [&](IRebuildRSS*, std::uint8_t port, std::uint8_t addr, std::int32_t type,
                            std::int32_t, std::uint8_t sender, const void* pku, TDateTime) {
        const auto* p = static_cast<const TTpPKU*>(pku);
        found.push_back({port, addr, type, sender, p ? p->Addr : -1});
    };
    mrss.OnMLostDevice = [&](IRebuildRSS*, std::uint8_t port, std::uint8_t addr,
                             std::uint8_t sender, const void* pku, TDateTime) {
        const auto* p = static_cast<const TTpPKU*>(pku);
        lost.push_back({port, addr, 0, sender, p ? p->Addr : -1});
    };
    mrss.OnMNewInitializationDeviceConnectToPKU = [&](IRebuildRSS*, const TTpPKU& pku,
                                                      std::int32_t hook) {
        hooked.emplace_back(pku.Addr, hook);
    };
    mrss.OnMNewEvent = [&](IRebuildRSS*, std::uint8_t, TDateTime, const TStringBytes&,
                           std::uint8_t sender, const void* data) {
        EXPECT_EQ(sender, SenderConsole);
        events.push_back(static_cast<const TStructEventFromPKU*>(data)->DataBody.Ev);
    };
    TComPortProperty* p = mrss.AddPort(1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Port()->getLoopInterface(), 2);
    p->SetActive(false);
    p->SetFastSearch(true);
    p->SetActive(true);
    ASSERT_TRUE(Pump([&] {
        return std::find(hooked.begin(), hooked.end(), std::make_pair(9, 4)) != hooked.end();
    }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Port, 1);
    EXPECT_EQ(found[0].Addr, 0);
    EXPECT_EQ(found[0].Type, -1);
    EXPECT_EQ(found[0].Sender, SenderConsole);
    EXPECT_EQ(found[0].Console, 9);

    sim.Consoles().InjectEvent(9, 2, 4, 77, {1});
    ASSERT_TRUE(Pump([&] { return std::find(events.begin(), events.end(), 77) != events.end(); }));

    sim.Consoles().SilenceFor(9, 3600);
    ASSERT_TRUE(Pump([&] { return lost.size() >= 2; }));
    EXPECT_EQ(lost[0].Addr, 0);
    EXPECT_EQ(lost[0].Console, 9);
    EXPECT_EQ(lost[1].Addr, 4);
    EXPECT_EQ(lost[1].Sender, SenderConsole);
    mrss.DeletePort(1);
}

} // namespace
