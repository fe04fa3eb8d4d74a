/*
 * Starts the simulator with one device at address 6 (type 4, version 0x0112) and puts port 1 of
 * the manager on it with fast search. It then checks that the manager's found-device and event
 * callbacks carry port number 1. The event is injected only after the device is found, the session
 * key is awaited last, and the port is then deleted.
 */
#include "SessionSim.h"
#include "line/MRSS.h"

namespace {

TEST(ManagerSim, FoundDevicesAndEventsCarryThePortNumber) {
    UseTemporaryRegistry();
    TVeltaSim sim(FastSimLine({SimDevice(6, 4, 0x0112)}, "manager test"));
    ASSERT_TRUE(sim.Start());

    TMRSS mrss;
    struct Found {
        int Port, Addr, Type, Version;
    };
    std::vector<Found> found;
    std::vector<std::pair<int, TStringBytes>> events;
    mrss.OnMNewDevice = [&](IRebuildRSS*, std::uint8_t port, std::uint8_t addr, std::int32_t type,
                            std::int32_t version, std::uint8_t sender, const void*, TDateTime) {
        // Devices on a direct line come with SenderLine, where console devices come with
        // SenderConsole.
        EXPECT_EQ(sender, SenderLine);
        found.push_back({port, addr, type, version});
    };
    mrss.OnMNewEvent = [&](IRebuildRSS*, std::uint8_t port, TDateTime, const TStringBytes& ev,
                           std::uint8_t, const void*) { events.emplace_back(port, ev); };
    TComPortProperty* p = mrss.AddPort(1);
    ASSERT_NE(p, nullptr);
    TLineSettings settings;
    settings.Transport = SimTransport(sim);
    p->ApplySettings(settings);
    p->SetActive(false);
    p->SetFastSearch(true);
    p->SetActive(true);
    ASSERT_TRUE(p->Active());
    ASSERT_TRUE(PumpUntil([&] { return !found.empty(); }));
    EXPECT_EQ(found[0].Port, 1);
    EXPECT_EQ(found[0].Addr, 6);
    EXPECT_EQ(found[0].Type, 4);
    EXPECT_EQ(found[0].Version, 0x0112);

    TSimEvent ev;
    ev.FCode = 9;
    ev.FZone = 2;
    sim.Line().InjectEvent(6, ev);
    ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].first, 1);
    // Byte 4 of the event frame holds the injected code, 9.
    EXPECT_EQ(events[0].second[4], 9);
    EXPECT_GT(mrss.OldTimeSynchr(1, 6), 0);
    // Keys negotiated after the device was found.
    ASSERT_TRUE(PumpUntil([&] { return sim.Line().SessionKey(6).value_or(0) != 0; }));
    mrss.DeletePort(1);
    // Deleting the port also removes its session from the manager.
    EXPECT_EQ(mrss.Session(1), nullptr);
}

} // namespace
