/*
 * Runs velta-sim's hub mode: parses the hub options, loads a hub scenario (a hub section, a plain
 * line scenario spread over lines, or the built-in default), lays the command-line faults over the
 * scenario's, and serves it through THubSim inside a Qt event loop. SIGINT and SIGTERM arrive
 * through a signalfd watched by the loop, and lines on standard input go to THubSim::Command. An
 * optional stats file is rewritten every second. When the loop quits, the simulator is stopped and
 * its counters are written one last time and printed to standard error.
 */
#include "SimHubProgram.h"

#include "SimHelp.h"
#include "SimHub.h"
#include "SimHubScenarioJson.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Raw command-line choices. FDropAfter -1 and FDeepLogin 0 mean "not given", so the scenario's own
// values survive the merge in RunSimHubProgram.
struct THubArgs {
    THubSimOptions FServe;
    std::string FScenarioFile;
    TSimHubFaults FFaults;
    bool FRefuseLogin = false, FIgnorePings = false, FSplit = false, FMerge = false;
    int FDropAfter = -1;
    int FDeepLogin = 0;
    std::optional<std::uint32_t> FSeed;
    int FLines = 0; // > 0: the scenario's line of devices on this many hub lines
    std::string FStatsFile;
};

// Exit code 2 is shared by every option error and by a scenario that fails to load.
[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "velta-sim: %s\nTry velta-sim --help.\n", message.c_str());
    std::exit(2);
}

long Integer(const std::string& option, const std::string& text, long min, long max) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < min || v > max)
        Usage(option + " needs a whole number in " + std::to_string(min) + ".." +
              std::to_string(max));
    return v;
}

// Options are taken in order, and a repeated option overwrites the earlier value. --help prints
// and exits 0 wherever it appears, while a command line without --hub ends in Usage.
THubArgs Parse(int argc, char** argv) {
    THubArgs a;
    bool hub = false;
    for (int i = 1; i < argc; ++i) {
        std::string o = argv[i];
        // Advances i past the value, so the value is never read as an option itself.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(o + " needs a value");
            return argv[++i];
        };
        if (o == "-h" || o == "--help") {
            std::fputs(VeltaSimHelpText(), stdout);
            std::exit(0);
        } else if (o == "--hub") {
            std::string v = value();
            // The last colon splits host from port, so "[::1]:8080" gives host "[::1]". A leading
            // colon means an empty host and is refused, and "host:" fails in Integer on the empty
            // port. Port 0 passes the range check.
            auto colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0)
                Usage("--hub needs HOST:PORT");
            a.FServe.FHost = v.substr(0, colon);
            a.FServe.FPort = static_cast<int>(Integer(o, v.substr(colon + 1), 0, 65535));
            hub = true;
        } else if (o == "--tls") {
            // Takes two values in order: the certificate file, then the key file.
            a.FServe.FTls = THubSimOptions::TLS_FILES;
            a.FServe.FCertFile = value();
            a.FServe.FKeyFile = value();
        } else if (o == "--tls-self-signed") {
            a.FServe.FTls = THubSimOptions::TLS_SELF_SIGNED;
        } else if (o == "-s" || o == "--scenario") {
            a.FScenarioFile = value();
        } else if (o == "--refuse-login") {
            a.FRefuseLogin = true;
        } else if (o == "--ignore-pings") {
            a.FIgnorePings = true;
        } else if (o == "--split-frames") {
            a.FSplit = true;
        } else if (o == "--merge-messages") {
            a.FMerge = true;
        } else if (o == "--deep-login") {
            a.FDeepLogin = static_cast<int>(Integer(o, value(), 1, 10000000));
        } else if (o == "--drop-after") {
            a.FDropAfter = static_cast<int>(Integer(o, value(), 0, 0x7FFFFFFF));
        } else if (o == "--raw-error") {
            // Split at the first colon, so "7:5" sets error code 5 for device 7. Codes start at 1,
            // and a device named twice keeps its last code.
            std::string v = value();
            auto colon = v.find(':');
            if (colon == std::string::npos)
                Usage("--raw-error needs DEVICE:CODE");
            a.FFaults.FRawErrors[static_cast<std::uint32_t>(
                Integer(o, v.substr(0, colon), 0, 0xFFFFFFFFL))] =
                static_cast<int>(Integer(o, v.substr(colon + 1), 1, 0x7FFFFFFF));
        } else if (o == "--hub-lines") {
            a.FLines = static_cast<int>(Integer(o, value(), 1, 1000));
        } else if (o == "--seed") {
            a.FSeed = static_cast<std::uint32_t>(Integer(o, value(), 0, 0x7FFFFFFF));
        } else if (o == "--stats-file") {
            a.FStatsFile = value();
        } else {
            Usage("unknown option in hub mode " + o);
        }
    }
    if (!hub)
        Usage("--hub needs HOST:PORT");
    return a;
}

// Written beside and renamed, so a reader never sees half a file; a hub killed outright
// leaves the counters of its last second.
void WriteStatsFile(const std::string& path, const THubSimCounters& c) {
    // The counters go to path.tmp first and are then renamed over path. If the temporary file
    // cannot be opened, nothing is written and nothing is reported.
    const std::string temporary = path + ".tmp";
    if (FILE* out = std::fopen(temporary.c_str(), "w")) {
        // "messages" is filled from FRequests; the other keys match their counters by name.
        std::fprintf(out,
                     "{\"connections\":%llu,\"messages\":%llu,\"logins\":%llu,"
                     "\"loginsRefused\":%llu,\"rawCommands\":%llu,\"notifications\":%llu,"
                     "\"events\":%llu}\n",
                     static_cast<unsigned long long>(c.FConnections),
                     static_cast<unsigned long long>(c.FRequests),
                     static_cast<unsigned long long>(c.FLogins),
                     static_cast<unsigned long long>(c.FLoginsRefused),
                     static_cast<unsigned long long>(c.FRawCommands),
                     static_cast<unsigned long long>(c.FNotifications),
                     static_cast<unsigned long long>(c.FEvents));
        std::fclose(out);
        std::rename(temporary.c_str(), path.c_str());
    }
}

// Reads the control language line by line from standard input.
class TControlInput {
public:
    // Watches standard input through the event loop, so control lines are handled on the same
    // thread as the hub.
    explicit TControlInput(THubSim& hub)
        : FHub(hub), FNotifier(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&FNotifier, &QSocketNotifier::activated, &FNotifier, [this] { Read(); });
    }

private:
    void Read() {
        char chunk[4096];
        // One read per activation. A line split across reads waits in FBuffer until its newline
        // arrives. An error (n < 0) stops watching, just as end of input does.
        ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            FNotifier.setEnabled(false); // end of input: the hub runs on without it
            return;
        }
        FBuffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        // Each complete line runs through THubSim::Command, and a refusal goes to standard error
        // without stopping the hub. Text after the last newline at end of input is never run.
        while ((end = FBuffer.find('\n')) != std::string::npos) {
            std::string line = FBuffer.substr(0, end);
            FBuffer.erase(0, end + 1);
            std::string error;
            if (!FHub.Command(line, &error))
                std::fprintf(stderr, "velta-sim: %s\n", error.c_str());
        }
    }

    THubSim& FHub;
    QSocketNotifier FNotifier;
    std::string FBuffer;
};

} // namespace

// Matches any argument equal to "--hub", including one given as the value of another option.
bool IsSimHubInvocation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--hub") == 0)
            return true;
    return false;
}

int RunSimHubProgram(int argc, char** argv) {
    THubArgs args = Parse(argc, argv);
    TSimHub hub;
    try {
        // With --hub-lines, the file is read as a plain line scenario and copied onto that many
        // lines. Otherwise ParseSimHub uses its hub section, or puts the plain scenario on one
        // line.
        if (args.FLines > 0)
            hub =
                SimHubFromLine(args.FScenarioFile.empty() ? DefaultSimScenario()
                                                          : LoadSimScenarioFile(args.FScenarioFile),
                               args.FLines);
        else
            hub = args.FScenarioFile.empty() ? DefaultSimHub() : LoadSimHubFile(args.FScenarioFile);
    } catch (const ESimScenarioError& e) {
        std::fprintf(stderr, "velta-sim: %s\n", e.what());
        return 2;
    }
    // Command-line raw errors replace the scenario's for the same device. The boolean faults are
    // ORed, so the command line can turn a fault on but never off. Drop-after, deep-login and seed
    // replace the scenario's values only when given.
    for (const auto& [id, code] : args.FFaults.FRawErrors)
        hub.FFaults.FRawErrors[id] = code;
    hub.FFaults.FRefuseLogin = hub.FFaults.FRefuseLogin || args.FRefuseLogin;
    hub.FFaults.FIgnorePings = hub.FFaults.FIgnorePings || args.FIgnorePings;
    hub.FFaults.FSplitFrames = hub.FFaults.FSplitFrames || args.FSplit;
    hub.FFaults.FMergeMessages = hub.FFaults.FMergeMessages || args.FMerge;
    if (args.FDropAfter >= 0)
        hub.FFaults.FDropAfter = args.FDropAfter;
    if (args.FDeepLogin > 0)
        hub.FFaults.FDeepLogin = args.FDeepLogin;
    if (args.FSeed)
        hub.FSeed = *args.FSeed;

    // SIGINT and SIGTERM are blocked so they are queued for the signalfd instead of ending the
    // process. This runs before QCoreApplication and THubSim exist, because threads started
    // afterwards inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a socket the peer closed returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    QCoreApplication app(argc, argv);
    THubSim sim(std::move(hub), args.FServe);
    std::string error;
    if (!sim.Start(&error)) {
        std::fprintf(stderr, "velta-sim: %s\n", error.c_str());
        return 1;
    }
    // The first line on stdout is the address actually served, with the port from sim.Port(). It
    // is flushed at once, because stdout to a pipe is fully buffered.
    std::printf("%s:%d\n", args.FServe.FHost.c_str(), sim.Port());
    if (args.FServe.FTls != THubSimOptions::TLS_NONE)
        std::printf("certificate MD5 %s\n", sim.Fingerprint().c_str());
    std::fflush(stdout);

    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    // Reading the siginfo takes the signal off the descriptor; a successful read quits the loop.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info{};
        if (read(signalFd, &info, sizeof info) > 0)
            app.quit();
    });
    TControlInput control(sim);
    QTimer statsTimer;
    if (!args.FStatsFile.empty()) {
        QObject::connect(&statsTimer, &QTimer::timeout, &app,
                         [&] { WriteStatsFile(args.FStatsFile, sim.Counters()); });
        statsTimer.start(1000);
    }
    app.exec();

    // The simulator is stopped before the counters are read, so the final file and summary hold
    // its last values.
    sim.Stop();
    const THubSimCounters& c = sim.Counters();
    if (!args.FStatsFile.empty())
        WriteStatsFile(args.FStatsFile, c);
    std::fprintf(stderr,
                 "connections %llu, messages %llu, logins %llu (refused %llu), raw commands "
                 "%llu, notifications %llu (events %llu)\n",
                 static_cast<unsigned long long>(c.FConnections),
                 static_cast<unsigned long long>(c.FRequests),
                 static_cast<unsigned long long>(c.FLogins),
                 static_cast<unsigned long long>(c.FLoginsRefused),
                 static_cast<unsigned long long>(c.FRawCommands),
                 static_cast<unsigned long long>(c.FNotifications),
                 static_cast<unsigned long long>(c.FEvents));
    close(signalFd);
    return 0;
}
