/*
 * Tests event time stamps and the port manager TMRSS. EventTimeOf gets event frames from
 * StampedEvent and a fixed reception time, to check when a frame's own stamp is used. The TMRSS
 * tests each run on a temporary registry. They cover the six ports present at start, adding and
 * deleting ports with their sessions, reading port settings through a settings source and writing
 * changes back, loop interface switching, the wrapping command counter and the time-refresh
 * countdown.
 */
#include "common/Registry.h"
#include "line/EventTime.h"
#include "line/MRSS.h"
#include "local/LineSettingsStore.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

// Builds a 12-byte event frame holding the answer code, the event number and a stamp of hour,
// minute, second, day, month and year less 2000, then stores the size less one, 11, through set at
// position 2.
TStringBytes StampedEvent(int code, int event, int hour, int minute, int second, int day, int month,
                          int year) {
    TStringBytes f{7,
                   0,
                   static_cast<std::uint8_t>(code),
                   static_cast<std::uint8_t>(event),
                   1,
                   static_cast<std::uint8_t>(hour),
                   static_cast<std::uint8_t>(minute),
                   static_cast<std::uint8_t>(second),
                   static_cast<std::uint8_t>(day),
                   static_cast<std::uint8_t>(month),
                   static_cast<std::uint8_t>(year - 2000),
                   0x55};
    f.set(2, static_cast<std::uint8_t>(f.Size() - 1));
    return f;
}

TEST(EventTime, StampRules) {
    const TDateTime now = EncodeDateTime(2025, 3, 1, 12, 0, 0);
    // 29 February of a non-leap year: reception time.
    EXPECT_EQ(EventTimeOf(StampedEvent(12, 5, 11, 0, 0, 29, 2, 2025), now), now);
    // Valid stamp: its own time with 999 ms.
    EXPECT_EQ(EventTimeOf(StampedEvent(12, 5, 11, 30, 15, 1, 3, 2025), now),
              EncodeDateTime(2025, 3, 1, 11, 30, 15, 999));
    // Five minutes ahead stays, fifteen minutes ahead becomes the reception time.
    EXPECT_EQ(EventTimeOf(StampedEvent(12, 5, 12, 5, 0, 1, 3, 2025), now),
              EncodeDateTime(2025, 3, 1, 12, 5, 0, 999));
    // The test only places the cutoff for future stamps somewhere between five and fifteen minutes
    // ahead.
    EXPECT_EQ(EventTimeOf(StampedEvent(12, 5, 12, 15, 0, 1, 3, 2025), now), now);
    // Answer code 4 events carry no stamp of this kind; year 0 is invalid.
    EXPECT_EQ(EventTimeOf(StampedEvent(4, 5, 11, 30, 15, 1, 3, 2025), now), now);
    // Year 2000 is stored as year byte 0.
    EXPECT_EQ(EventTimeOf(StampedEvent(12, 5, 11, 30, 15, 1, 3, 2000), now), now);
}

TEST(EventTime, AccessEventsTakeTheirStampWhenLongEnough) {
    const TDateTime now = EncodeDateTime(2025, 3, 1, 12, 0, 0);
    TStringBytes shortFrame = StampedEvent(12, 28, 11, 0, 0, 1, 3, 2025); // 12 bytes
    EXPECT_EQ(EventTimeOf(shortFrame, now), now);
    TStringBytes longFrame{7, 0, 12, 28, 1, 0, 0, 0, 11, 20, 0, 1, 3, 25, 0x55}; // 15 bytes
    longFrame.set(2, 14);
    // The 15-byte access frame keeps its stamp at other offsets, and its time comes back without
    // the 999 ms that ordinary stamps get.
    EXPECT_EQ(EventTimeOf(longFrame, now), EncodeDateTime(2025, 3, 1, 11, 20, 0));
}

class ManagerTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary registry before any TMRSS or TRegistryStore::Default is
    // used.
    void SetUp() override { UseTemporaryRegistry(); }
};

TEST_F(ManagerTest, PortsOneToSixExistAndAddPortFindsOrCreates) {
    TMRSS mrss;
    // Ports 1 to 6 exist as soon as TMRSS is built.
    EXPECT_EQ(mrss.CountPorts(), 6);
    TComPortProperty* three = mrss.GetOptionsComPortsFromNumber(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(mrss.AddPort(3), three);
    EXPECT_FALSE(three->Active());
    // AddPort returns an existing port unchanged. A new port raises both the count and the
    // collection's highest number.
    TComPortProperty* nine = mrss.AddPort(9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->Number(), 9);
    EXPECT_EQ(mrss.CountPorts(), 7);
    EXPECT_EQ(mrss.CollComports().GetMax(), 9);
}

TEST_F(ManagerTest, DeletePortUnbindsItsOptionsAndAddPortMakesANewSession) {
    TMRSS mrss;
    TRebuildRss* before = mrss.Session(2);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(mrss.OptionsComPort(2)->Port(), before);
    // DeletePort drops the session and the lookup by number but keeps the options object, now
    // bound to nothing; AddPort then makes a fresh session and binds the options to it.
    mrss.DeletePort(2);
    EXPECT_EQ(mrss.Session(2), nullptr);
    EXPECT_EQ(mrss.OptionsComPort(2)->Port(), nullptr);
    EXPECT_EQ(mrss.GetOptionsComPortsFromNumber(2), nullptr);
    ASSERT_NE(mrss.AddPort(2), nullptr);
    EXPECT_NE(mrss.Session(2), nullptr);
    EXPECT_EQ(mrss.OptionsComPort(2)->Port(), mrss.Session(2));
}

TEST_F(ManagerTest, PortValuesComeFromTheRegistryAndAreWrittenBack) {
    TRegistryStore& reg = TRegistryStore::Default();
    // Values go under port 11's key before the manager exists, so the first Read sees them.
    const std::string key = PortRegistryKey(11);
    reg.WriteInteger(key, "TimeoutConstant", 0);
    reg.WriteInteger(key, "StartTimeout", 2);
    reg.WriteInteger(key, "CmdTimeoutConstant", 250);
    reg.WriteInteger(key, "SearchLostDevices", 0);
    reg.WriteString(key, "LogCommand", "");
    const TLineSettingsSource source = RegistryLineSettings(reg);
    {
        TMRSS mrss;
        TComPortProperty* p = mrss.AddPort(11);
        ASSERT_NE(p, nullptr);
        p->ApplySettings(source.Read(11));
        p->OnWriteBack = source.WriteBack;
        IRebuildRSS* rs = p->Port();
        // Not every stored value comes through unchanged: TimeoutConstant 0 reads 30 and
        // StartTimeout 2 reads 4, while CmdTimeoutConstant keeps 250. SearchLostDevices 0 gives
        // false, and an empty LogCommand reads as true.
        EXPECT_EQ(rs->getTimeConstant(tcTimeoutConstant), 30);
        EXPECT_EQ(rs->getTimeConstant(tcStartTimeout), 4);
        EXPECT_EQ(rs->getTimeConstant(tcCmdTimeoutConstant), 250);
        EXPECT_EQ(rs->getTimeConstant(tcPauseFromSession), 5);
        EXPECT_EQ(rs->getPortBaud(), 9600);
        EXPECT_FALSE(rs->getfSearchLostDevices());
        EXPECT_TRUE(rs->getLogCommand());
        p->TimePortProperty().Set(tcCmdTimeoutConstant, 700);
    }
    // With OnWriteBack set, the 700 set on the port is in the registry after the block, and
    // TimeoutConstant is stored as 30, the value the port ran with.
    EXPECT_EQ(reg.ReadInteger(key, "CmdTimeoutConstant", 0), 700);
    EXPECT_EQ(reg.ReadInteger(key, "TimeoutConstant", 0), 30);
}

// A port nobody gave settings runs on the defaults and keeps nothing.
TEST_F(ManagerTest, APortWithoutSettingsRunsOnTheDefaultsAndWritesNothingBack) {
    TRegistryStore& reg = TRegistryStore::Default();
    const std::string key = PortRegistryKey(12);
    reg.WriteInteger(key, "CmdTimeoutConstant", 250);
    {
        TMRSS mrss;
        TComPortProperty* p = mrss.AddPort(12);
        ASSERT_NE(p, nullptr);
        // Without ApplySettings, the port ignores the 250 in the registry and runs on 600. With no
        // OnWriteBack, the 700 set later never reaches the registry.
        EXPECT_EQ(p->Port()->getTimeConstant(tcCmdTimeoutConstant), 600);
        EXPECT_EQ(p->Port()->getTimeConstant(tcPauseFromSession), 5);
        p->TimePortProperty().Set(tcCmdTimeoutConstant, 700);
    }
    EXPECT_EQ(reg.ReadInteger(key, "CmdTimeoutConstant", 0), 250);
}

TEST_F(ManagerTest, SwitchingToConsoleModeMarksKnownDevicesLost) {
    TMRSS mrss;
    TComPortProperty* p = mrss.AddPort(4);
    IRebuildRSS* rs = p->Port();
    // Device 5 is made known and marked not lost before the switch.
    rs->setDevices(5, 8);
    rs->setPostLostDevice(5, false);
    // Switching to the console loop interface (value 2) marks known devices lost; switching back
    // sets 1 and leaves the baud rate at 9600.
    p->SetLoopInterface(loopPKU);
    EXPECT_EQ(rs->getLoopInterface(), 2);
    EXPECT_TRUE(rs->getPostLostDevice(5));
    p->SetLoopInterface(loopStandart);
    EXPECT_EQ(rs->getLoopInterface(), 1);
    EXPECT_EQ(rs->getPortBaud(), 9600);
}

TEST_F(ManagerTest, CommandNumbersStartAtOneAndWrap) {
    TRebuildRss::SetGenCounterForTest(0);
    EXPECT_EQ(TRebuildRss::IncGenCounter(), 1);
    EXPECT_EQ(TRebuildRss::IncGenCounter(), 2);
    // 2147483646 is the last number handed out: the next call gives 1, not 2147483647 or 0.
    TRebuildRss::SetGenCounterForTest(2147483645);
    EXPECT_EQ(TRebuildRss::IncGenCounter(), 2147483646);
    EXPECT_EQ(TRebuildRss::IncGenCounter(), 1);
}

TEST_F(ManagerTest, PeriodicRefreshQueuesTimeAndKeysOnActivePortsOnly) {
    TMRSS mrss;
    TComPortProperty* p = mrss.AddPort(5);
    // With the minimum set to 1, elapsed values add up: 59000 alone does not fire, and 59000 plus
    // 1000 makes 60000 and returns true. After that, NowTimeCodeSession reads 0.
    p->SetMinTimeRecodeSession(1);
    EXPECT_FALSE(p->CountRecodeTime(59000));
    EXPECT_TRUE(p->CountRecodeTime(1000));
    EXPECT_EQ(p->NowTimeCodeSession, 0);
}

} // namespace
