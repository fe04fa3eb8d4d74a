// How late the line is released after a request, against the moment the frame has left
// the transmitter as computed from its length (write start + wire time + tail + 200 us).
// The transport is a serial port on velta-sim's pseudo-terminal; a thin wrapper notes when
// the frame is written and when the transmitter is dropped (RTS cleared). The exchanges
// run on a thread with the same timer slack as a session worker.
//
//   build/tests/bench/bench_line_release [exchanges per case]

#include "VeltaSim.h"
#include "line/ComVelta.h"
#include "line/LineExchange.h"
#include "line/LineFrames.h"
#include "support/PortWrapper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Passes every call to the serial port and notes the first write after the transmitter
// was asserted and the moment it is dropped again.
class TTimedPort : public TPortWrapper {
public:
    using TPortWrapper::TPortWrapper;

    TClock::time_point WriteStart{}, Released{};

    bool EscapeCommFunction(ECommFunction f) override {
        if (f == CF_SETRTS) {
            FAsserted = true;
        } else if (f == CF_CLRRTS) {
            Released = TClock::now();
        }
        return P.EscapeCommFunction(f);
    }
    bool WriteFile(const std::uint8_t* b, std::size_t n, std::size_t& w) override {
        if (FAsserted) {
            FAsserted = false;
            WriteStart = TClock::now();
        }
        return P.WriteFile(b, n, w);
    }

private:
    bool FAsserted = false;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void RunCase(int baud, int tailUs, int count) {
    TSimScenario sc;
    sc.FName = "release bench";
    sc.FLine.FBaud = baud;
    sc.FLine.FWireTime = true;
    TSimDevice d;
    d.FAddress = 1;
    sc.FDevices.push_back(d);
    TVeltaSim sim(sc);
    std::string error;
    if (!sim.Start(&error)) {
        std::printf("simulator: %s\n", error.c_str());
        return;
    }
    std::vector<double> lateUs;
    int answered = 0;
    std::thread worker([&] {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); // as the session worker
        TComVelta serial(1, sim.SlavePath());
        TTimedPort port(serial);
        TPortDC dc;
        LineExchange::TTimeoutSettings t;
        t.TimeoutConstant = 50;
        if (!LineExchange::OpenSerial(port, dc, static_cast<std::uint32_t>(baud), t)) {
            return;
        }
        TCommTimeouts rt;
        rt.ReadTotalTimeoutConstant = 50;
        port.SetCommTimeOuts(rt);
        TSessionKeys keys;
        const auto sealed = LineFrames::SealRequest(LineFrames::PollRequest(1), keys);
        LineExchange::TExchangeSettings es;
        es.TailInUS = tailUs;
        LineExchange::TRawAnswer raw;
        const long long dueUs = LineExchange::WireTimeUs(sealed.Wire.Size(), dc) + tailUs + 200;
        for (int i = 0; i < count; ++i) {
            port.WriteStart = port.Released = {};
            const auto r = LineExchange::Exchange(port, sealed.Wire, true, es, raw);
            answered += r == LineExchange::EX_OK && raw.Size >= 6;
            if (port.Released > port.WriteStart && port.WriteStart != TClock::time_point{}) {
                const double us =
                    std::chrono::duration<double, std::micro>(port.Released - port.WriteStart)
                        .count();
                lateUs.push_back(us - static_cast<double>(dueUs));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4)); // the device's pause
        }
        port.ClosePortFileHandle();
    });
    worker.join();
    std::printf("%6d baud tail %4d us | %4zu releases, %4d answered | release late by: "
                "median %7.1f us, p90 %7.1f us, p99 %7.1f us, max %7.1f us, min %7.1f us\n",
                baud, tailUs, lateUs.size(), answered, Percentile(lateUs, 0.5),
                Percentile(lateUs, 0.9), Percentile(lateUs, 0.99), Percentile(lateUs, 1.0),
                Percentile(lateUs, 0.0));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    RunCase(9600, 400, count);
    RunCase(115200, 400, count);
    return 0;
}
