// velta-sim: serves a simulated line of Velta devices until SIGINT or SIGTERM.

#include "SimCoreMain.h"
#include "SimHelp.h"
#include "SimHubProgram.h"
#include "SimScenarioJson.h"
#include "VeltaSim.h"
#include "common/GnuOptions.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds command-line values before they are applied; each optional stays empty unless its option
// is given, so the scenario's own value is kept.
struct TArgs {
    std::string FScenarioFile;
    TSimServeOptions FServe;
    bool FUdpAck = false;
    std::string FLink;
    std::optional<int> FBaud;
    std::optional<double> FTurnaround;
    bool FNoWireTime = false;
    // Shares between 0 and 1 for the fault options.
    std::optional<double> FDrop, FCrc, FWrongAddress, FUnexpected, FErrorReply;
    std::vector<TSimWindow> FSilent;
    std::optional<std::uint32_t> FSeed;
    // Seconds between printed counters; 0 prints them only on SIGUSR1 and at the end.
    double FStatsEvery = 0;
    bool FStatsJson = false;
    std::string FStatsFile;
    bool FPrintDefault = false;
    bool FCheck = false;
    TSimCoreArgs FCore;
};

// Reports a usage error on standard error and exits with status 2.
[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "velta-sim: %s\nTry velta-sim --help.\n", message.c_str());
    std::exit(2);
}

// Parses a share in 0..1; the whole text must be a number, so "0.5x", "" or "1.2" end the run
// through Usage.
double Share(const std::string& option, const char* text) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || v < 0 || v > 1)
        Usage(option + " needs a share between 0 and 1");
    return v;
}

double NonNegative(const std::string& option, const char* text) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || v < 0)
        Usage(option + " needs a number that is not negative");
    return v;
}

// errno is cleared first so an out-of-range value, which strtol clamps and flags with ERANGE, is
// rejected instead of being taken at its clamped value.
long Integer(const std::string& option, const char* text, long min, long max) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < min || v > max)
        Usage(option + " needs a whole number in " + std::to_string(min) + ".." +
              std::to_string(max));
    return v;
}

// Options are taken in order and a repeated option keeps its last value; --pty after --udp
// switches back to the pseudo-terminal but keeps the UDP host and port.
TArgs Parse(int argc, char** argv) {
    TArgs a;
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        // Consumes the next argument as the option's value; a missing value ends the run.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                Usage(o + " needs a value");
            return argv[++i];
        };
        if (o == "-h" || o == "--help") {
            std::fputs(VeltaSimHelpText(), stdout);
            std::exit(0);
        } else if (o == "-s" || o == "--scenario") {
            a.FScenarioFile = value();
        } else if (o == "--pty") {
            a.FServe.FTransport = ST_PTY;
        } else if (o == "--link") {
            a.FLink = value();
        } else if (o == "--udp") {
            // --udp takes PORT or HOST:PORT split at the last colon: "localhost:5020" gives host
            // localhost and port 5020; a bare port leaves the host empty, so the scenario's host
            // is used.
            std::string v = value();
            a.FServe.FTransport = ST_UDP;
            auto colon = v.rfind(':');
            if (colon != std::string::npos) {
                a.FServe.FUdpHost = v.substr(0, colon);
                v = v.substr(colon + 1);
            }
            a.FServe.FUdpPort = static_cast<int>(Integer("--udp", v.c_str(), 0, 65535));
        } else if (o == "--udp-ack") {
            a.FUdpAck = true;
        } else if (o == "--baud") {
            a.FBaud = static_cast<int>(Integer(o, value(), 300, 4000000));
        } else if (o == "--turnaround") {
            a.FTurnaround = NonNegative(o, value());
        } else if (o == "--no-wire-time") {
            a.FNoWireTime = true;
        } else if (o == "--drop") {
            a.FDrop = Share(o, value());
        } else if (o == "--corrupt-crc") {
            a.FCrc = Share(o, value());
        } else if (o == "--wrong-address") {
            a.FWrongAddress = Share(o, value());
        } else if (o == "--unexpected-code") {
            a.FUnexpected = Share(o, value());
        } else if (o == "--error-reply") {
            a.FErrorReply = Share(o, value());
        } else if (o == "--silent") {
            // --silent FROM:FOR is split at the first colon into two non-negative second counts,
            // and every --silent adds one more window.
            std::string v = value();
            auto colon = v.find(':');
            if (colon == std::string::npos)
                Usage("--silent needs FROM:FOR");
            TSimWindow w;
            w.FFromSec = NonNegative(o, v.substr(0, colon).c_str());
            w.FForSec = NonNegative(o, v.substr(colon + 1).c_str());
            a.FSilent.push_back(w);
        } else if (o == "--seed") {
            a.FSeed = static_cast<std::uint32_t>(Integer(o, value(), 0, 0x7FFFFFFF));
        } else if (o == "--stats") {
            a.FStatsEvery = NonNegative(o, value());
        } else if (o == "--stats-json") {
            a.FStatsJson = true;
        } else if (o == "--stats-file") {
            a.FStatsFile = value();
        } else if (o == "--print-default-scenario") {
            a.FPrintDefault = true;
        } else if (o == "--check") {
            a.FCheck = true;
        } else if (std::string error; ParseSimCoreOption(o, value, a.FCore, error)) {
            if (!error.empty())
                Usage(error);
        } else {
            Usage("unknown option " + o);
        }
    }
    return a;
}

// JSON is printed on one line with a newline added; text is printed as ToText gives it.
void PrintCounters(const TSimCounters& c, bool json) {
    if (json)
        std::fprintf(stderr, "%s\n", c.ToJson().c_str());
    else
        std::fprintf(stderr, "%s", c.ToText().c_str());
    std::fflush(stderr);
}

void WriteStatsFile(const std::string& path, const TSimCounters& c) {
    // Written beside and renamed, so a reader never sees half a file.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << c.ToJson() << "\n";
    }
    std::rename(temporary.c_str(), path.c_str());
}

// Points `link` at `target`; an existing symbolic link is replaced, while any other existing file
// is kept and false returned. main goes on serving either way.
bool MakeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "velta-sim: %s exists and is not a symbolic link; left alone\n",
                         link.c_str());
            return false;
        }
        unlink(link.c_str());
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "velta-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // GNU options are answered before anything else, then a hub invocation hands the whole command
    // line to the hub program.
    if (const auto code = AnswerGnuOptions(argc, argv, "velta-sim", VeltaSimHelpText())) {
        return *code;
    }
    if (IsSimHubInvocation(argc, argv))
        return RunSimHubProgram(argc, argv);
    TArgs args = Parse(argc, argv);
    // Printing the default scenario ignores any scenario file.
    if (args.FPrintDefault) {
        std::fputs(DefaultSimScenarioText().c_str(), stdout);
        return 0;
    }
    TSimScenario scenario;
    try {
        scenario = args.FScenarioFile.empty() ? DefaultSimScenario()
                                              : LoadSimScenarioFile(args.FScenarioFile);
    } catch (const ESimScenarioError& e) {
        std::fprintf(stderr, "velta-sim: %s\n", e.what());
        return 2;
    }
    // Command-line values override the loaded scenario's.
    if (args.FBaud)
        scenario.FLine.FBaud = *args.FBaud;
    if (args.FTurnaround)
        scenario.FLine.FTurnaroundMs = *args.FTurnaround;
    if (args.FNoWireTime)
        scenario.FLine.FWireTime = false;
    if (args.FDrop)
        scenario.FFaults.FDrop = *args.FDrop;
    if (args.FCrc)
        scenario.FFaults.FCorruptCrc = *args.FCrc;
    if (args.FWrongAddress)
        scenario.FFaults.FWrongAddress = *args.FWrongAddress;
    if (args.FUnexpected)
        scenario.FFaults.FUnexpectedCode = *args.FUnexpected;
    if (args.FErrorReply)
        scenario.FFaults.FErrorReply = *args.FErrorReply;
    // Silent windows from the command line are added to the scenario's, not put in their place.
    scenario.FSilent.insert(scenario.FSilent.end(), args.FSilent.begin(), args.FSilent.end());
    if (args.FSeed)
        scenario.FSeed = *args.FSeed;
    if (args.FUdpAck)
        scenario.FUdp.FAck = true;

    // --check lists the devices and exits without opening a port.
    if (args.FCheck) {
        std::printf("scenario %s: %zu devices\n", scenario.FName.c_str(), scenario.FDevices.size());
        for (const auto& d : scenario.FDevices)
            std::printf("  address %d: type %d, version %d%s, %zu elements, %zu events\n",
                        d.FAddress, d.FType, d.FVersion, d.FInLoader ? " (loader)" : "",
                        d.FElements.size(), d.FEvents.size());
        return 0;
    }

    // The serving thread must not take the signals; the main thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    // Blocking before Start creates the serving thread lets that thread inherit the mask, so these
    // signals stay pending for sigwaitinfo or sigtimedwait here.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (args.FCore.On)
        return RunSimCore(scenario, args.FCore, signals);

    TVeltaSim sim(scenario, args.FServe);
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "velta-sim: %s\n", error.c_str());
        return 1;
    }
    // The link is made only for a pseudo-terminal; on UDP --link has no effect.
    if (!args.FLink.empty() && sim.Transport() == ST_PTY)
        MakeLink(args.FLink, sim.SlavePath());
    // The endpoint is printed and flushed at once so a parent process can read where to connect.
    std::printf("%s\n", sim.Endpoint().c_str());
    std::fflush(stdout);

    // tick is the wait between wakes, the shorter of the stats file's 1 s and --stats: --stats 5
    // with a stats file gives 1, --stats 0.5 gives 0.5, and neither gives 0, a wait for signals
    // only.
    double statsFileEvery = args.FStatsFile.empty() ? 0 : 1.0;
    double tick = args.FStatsEvery > 0 ? args.FStatsEvery : 0;
    if (statsFileEvery > 0 && (tick == 0 || statsFileEvery < tick))
        tick = statsFileEvery;
    auto nextPrint = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(args.FStatsEvery));
    for (;;) {
        int sig;
        if (tick > 0) {
            timespec wait{};
            // tick 2.25 gives tv_sec 2 and tv_nsec 250000000.
            wait.tv_sec = static_cast<time_t>(tick);
            wait.tv_nsec = static_cast<long>((tick - static_cast<double>(wait.tv_sec)) * 1e9);
            sig = sigtimedwait(&signals, nullptr, &wait);
        } else {
            sig = sigwaitinfo(&signals, nullptr);
        }
        // Any other return, a timeout (-1) or SIGUSR2, falls through to the stats steps below.
        if (sig == SIGINT || sig == SIGTERM)
            break;
        if (sig == SIGUSR1)
            PrintCounters(sim.Counters(), args.FStatsJson);
        if (!args.FStatsFile.empty())
            WriteStatsFile(args.FStatsFile, sim.Counters());
        // nextPrint advances by one period each time rather than from now, so prints keep their
        // schedule even when other wakes come in between.
        if (args.FStatsEvery > 0 && std::chrono::steady_clock::now() >= nextPrint) {
            PrintCounters(sim.Counters(), args.FStatsJson);
            nextPrint += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(args.FStatsEvery));
        }
    }
    // The thread is stopped first so the final counters no longer change.
    sim.Stop();
    TSimCounters final = sim.Counters();
    if (!args.FStatsFile.empty())
        WriteStatsFile(args.FStatsFile, final);
    PrintCounters(final, args.FStatsJson);
    // Removes the link made at start.
    if (!args.FLink.empty() && sim.Transport() == ST_PTY)
        unlink(args.FLink.c_str());
    return 0;
}
