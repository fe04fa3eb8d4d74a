// Console mode of a line session against simulated KT50 consoles on a pseudo-terminal:
// time to find and identify the consoles and their hooked devices, polls per second,
// the round trip of a translated device command, and event throughput.
//
//   build/tests/bench/bench_console_poll_rate [seconds of polling per case]

#include "VeltaSim.h"
#include "line/ConsoleSession.h"
#include "line/RSSForm.h"
#include "line/rssess.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// Runs the Qt event loop in slices of at most 5 ms until `done` holds, returning false once
// `timeout` passes first; the condition is checked before the deadline, so an already-true
// condition returns true at once.
bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = TClock::now() + timeout;
    while (!done()) {
        if (TClock::now() >= until) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Elapsed seconds since `t0` as a fraction, e.g. 1500 ms gives 1.5.
double Since(TClock::time_point t0) {
    return std::chrono::duration<double>(TClock::now() - t0).count();
}

// One measured case: consoles at addresses 1..consoles, each with devices 1..devicesPerConsole,
// then identification, polling, translated commands and injected events in that order on the same
// session.
void RunCase(int consoles, int devicesPerConsole, double seconds) {
    TSimScenario sc;
    for (int c = 1; c <= consoles; ++c) {
        TSimConsole console;
        console.FAddress = c;
        for (int d = 1; d <= devicesPerConsole; ++d) {
            console.FDevices.push_back(SimDevice(d, 4, 110));
        }
        sc.FConsoles.push_back(console);
    }
    TVeltaSim sim(sc);
    if (!sim.Start()) {
        std::printf("cannot start the simulator\n");
        return;
    }
    TRSSFORM form;
    TRSSession session(&form);
    TLineTransportSettings transport;
    transport.DevicePath = sim.SlavePath();
    session.SetTransportSettings(transport);
    // The form's notices go straight back into the session, so the session sees its own line
    // events.
    form.SetReceiver([&](TRSSFORM*, const TRSNotice& n) { session.EventRSS(n); });
    std::set<std::pair<int, int>> hooked;
    std::map<int, TStringBytes> answers;
    int events = 0;
    // Each console/hook address pair is kept in a set, so a repeated notice for the same device
    // counts once towards `all`.
    session.FInitializationDeviceConnectToPKU = [&](TRSSession&, const TPKUNotice& n) {
        if (n.AddrHook > 0) {
            hooked.insert({n.PKU.Addr, n.AddrHook});
        }
    };
    session.FRSNewEventPKU = [&](TRSSession&, const TStructEventFromPKU&) { ++events; };
    session.FRSAnswerAsyncCommand = [&](TRSSession&, std::uintptr_t, std::int32_t,
                                        std::int32_t guid, std::int64_t, const TMessage& m) {
        // The answer's bytes are copied under the command's number, which the command loop below
        // waits for.
        answers[guid] = *static_cast<const TStringBytes*>(m.LParam);
    };
    // Settings are read, changed and written back so the fields not named here keep their current
    // values.
    TRSSessionSettings s = session.GetSettings();
    s.TimeoutConstant = 30;
    s.SecIsSilence = 0;
    session.SetSettings(s);
    session.SetSearchLostDevices(false);
    session.SetLoopInterface(2);
    session.SetComPort(1);
    // Every console address is contacted before work starts, so the search covers all of them.
    for (int c = 1; c <= consoles; ++c) {
        session.Console().Contact(c);
    }
    const auto t0 = TClock::now();
    session.SetWork(true);
    // The number of devices to wait for, e.g. 32 consoles x 16 devices = 512.
    const std::size_t all = static_cast<std::size_t>(consoles * devicesPerConsole);
    // When not all devices appear within 60 s, `identified` is false and the time printed is about
    // 60 s.
    const bool identified = Pump([&] { return hooked.size() == all; }, std::chrono::seconds(60));
    const double identifyS = Since(t0);

    // Counter snapshots taken here let only the polling window count, not the identification
    // before it.
    const auto polls0 = session.GetCounters().StatSes;
    const auto bad0 = session.GetCounters().StatBadSes;
    const auto t1 = TClock::now();
    // A predicate that never holds just runs events for the whole window, e.g. 5.0 s gives 5000
    // ms.
    Pump([] { return false; }, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    const double pollS = Since(t1);
    const auto polls = session.GetCounters().StatSes - polls0;
    const auto bad = session.GetCounters().StatBadSes - bad0;

    // Translated type queries, one at a time.
    const int commands = 50;
    const TCommPackSender to{1, PK_TRANSLATED};
    const auto t2 = TClock::now();
    int answered = 0;
    for (int i = 0; i < commands; ++i) {
        // The returned number is the key the answer handler stores under; a command counts as
        // answered only when its answer arrives within 5 s and is longer than 8 bytes.
        const std::int32_t n = session.CommandRSS(
            0, TranslatedCommandMessage, TStringBytes{1, 13, 0, 0}, 0, &to, -1, 0, 0, 1, nullptr);
        if (Pump([&] { return answers.count(n) > 0; }, std::chrono::seconds(5)) &&
            answers[n].Size() > 8) {
            ++answered;
        }
    }
    // Average per command, timed-out ones included, e.g. 50 commands in 2.5 s give 50 ms.
    const double commandMs = Since(t2) * 1000.0 / commands;

    // Event throughput from the last console.
    const int injected = 200;
    for (int i = 0; i < injected; ++i) {
        // All 200 events come from the console with the highest address; `i` runs 0..199, so the
        // byte cast keeps it.
        sim.Consoles().InjectEvent(consoles, 2, 1, static_cast<std::uint8_t>(i), {1});
    }
    const auto t3 = TClock::now();
    Pump([&] { return events >= injected; }, std::chrono::seconds(60));
    const double eventS = Since(t3);
    session.SetWork(false);
    session.Stop();

    std::printf("%3d consoles x %2d devices | identified %s in %6.2f s | %7.1f polls/s "
                "(unanswered %llu) | translated command %6.2f ms (%d/%d answered) | "
                "%4d events in %5.2f s = %7.1f events/s\n",
                consoles, devicesPerConsole, identified ? "all" : "NOT all", identifyS,
                polls / pollS, static_cast<unsigned long long>(bad), commandMs, answered, commands,
                events, eventS, events / eventS);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The polling seconds default to 5.0; a non-numeric argument reads as 0.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    TemporaryRegistryFile();
    // Three sizes: 1 x 4, 8 x 8 and 32 x 16 devices, each in a fresh simulator and session.
    for (auto [consoles, devices] : {std::pair{1, 4}, std::pair{8, 8}, std::pair{32, 16}}) {
        RunCase(consoles, devices, seconds);
    }
    return 0;
}
