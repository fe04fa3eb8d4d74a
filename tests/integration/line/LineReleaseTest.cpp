// The line is released (input dropped, transmitter off) at the moment the frame has left
// the wire by its length, not when the driver reports its output drained: many UART and
// USB drivers report that on their polling tick, milliseconds late, when a fast device
// has long started its answer.
#include "VeltaSim.h"
#include "line/ComVelta.h"
#include "line/LineExchange.h"
#include "line/LineFrames.h"
#include "support/PortWrapper.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A serial port on a half-duplex line that hears its own frames, with a driver that
// reports its output drained only on a slow tick.
class TLateDrainPort : public TPortWrapper {
public:
    using TPortWrapper::TPortWrapper;
    static constexpr auto DrainReportedLate = 100ms;

    bool DrainOutput() override {
        const bool ok = P.DrainOutput();
        std::this_thread::sleep_for(DrainReportedLate);
        return ok;
    }
    bool SwitchesDirectionItself() const override { return false; }
    bool MayEchoOwnFrame() const override { return true; }
};

TEST(LineRelease, FastDeviceAnswerSurvivesTheDropOfOurEcho) {
    TSimScenario scenario;
    scenario.FName = "echoing line";
    scenario.FLine.FBaud = 9600;
    scenario.FLine.FWireTime = true;
    scenario.FLine.FEcho = true;
    // Far sooner than the driver's report, far later than the computed release: margins
    // for a loaded machine on both sides.
    scenario.FLine.FTurnaroundMs = 25;
    TSimDevice device;
    device.FAddress = 3;
    scenario.FDevices.push_back(device);
    TVeltaSim sim(scenario);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;

    TComVelta serial(1, sim.SlavePath());
    TLateDrainPort port(serial);
    TPortDC dc;
    ASSERT_TRUE(LineExchange::OpenSerial(port, dc, 9600, {}));
    TCommTimeouts timeouts;
    timeouts.ReadTotalTimeoutConstant = 150;
    port.SetCommTimeOuts(timeouts);
    LineExchange::TExchangeSettings settings;
    settings.TailInUS = 10000; // the echo is surely in before the input is dropped
    TSessionKeys keys;
    const auto sealed = LineFrames::SealRequest(LineFrames::TypeQueryRequest(3), keys);
    constexpr int Requests = 10;
    int answered = 0;
    for (int i = 0; i < Requests; ++i) {
        LineExchange::TRawAnswer raw;
        ASSERT_EQ(LineExchange::Exchange(port, sealed.Wire, true, settings, raw),
                  LineExchange::EX_OK);
        answered += LineFrames::CheckAnswer(raw.View(), sealed.Info).Result == LineFrames::AC_OK;
        std::this_thread::sleep_for(5ms);
    }
    // Every request was heard; a machine stalled for tens of milliseconds may cost one.
    ASSERT_TRUE(
        sim.WaitFor([](const TSimCounters& c) { return c.FByCommand[13] == Requests; }, 5000ms));
    EXPECT_GE(answered, Requests - 1);
}

} // namespace
