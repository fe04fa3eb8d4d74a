// zonari-cli: scan a line, follow its events, write its service report, compare two
// visits of a site, or run the demo against velta-sim.

#include "CliCompare.h"
#include "CliOptions.h"
#include "CliReport.h"
#include "CliRun.h"
#include "CliShared.h"
#include "DemoHub.h"
#include "HubRun.h"
#include "common/GnuOptions.h"
#include "local/DemoLine.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void OnSignal(int) {
    InterruptCli();
}

// The folder this program lies in, before anything else looks at the program folder.
fs::path OwnFolder(const char* argv0) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        return self.parent_path();
    }
    return fs::absolute(argv0).parent_path();
}

int RunDemo(TCliOptions options, const fs::path& bin) {
    fs::path home;
    if (!PrepareDemoFolders(bin, home)) {
        std::cerr << "zonari-cli: cannot create a temporary program home" << std::endl;
        return 1;
    }
    TDemoSimulator sim;
    const std::string ptyPath = sim.Start(bin);
    int code = 1;
    if (ptyPath.empty()) {
        std::cerr << "zonari-cli: velta-sim did not start (" << (bin / "velta-sim").string() << ")"
                  << std::endl;
    } else {
        if (!options.Json) {
            std::cout << "demo: velta-sim serves the line on " << ptyPath;
            if (!home.empty()) {
                std::cout << ", program home " << home.string();
            }
            std::cout << std::endl;
        }
        options.SerialPath = ptyPath;
        options.Port = 1;
        const double eventSeconds = options.Seconds.value_or(30);
        options.Seconds.reset(); // S is the time for events; the search runs to its end
        // A simulated hub over TLS in this process, its certificate trusted for the run.
        TDemoHub demoHub;
        std::unique_ptr<THubCliSession> hub;
        std::string error;
        if (demoHub.Start(bin, error)) {
            const TDemoHubEndpoint& served = demoHub.Endpoint();
            TCliHubOptions at;
            at.Given = true;
            at.Host = served.Host;
            at.Port = served.Port;
            at.Tls = true;
            at.Login = served.Login;
            at.TrustFingerprint = served.Fingerprint;
            hub = std::make_unique<THubCliSession>(at, served.Password, "");
            if (!options.Json) {
                std::cout << "demo: a simulated hub serves on " << at.Host << ":" << at.Port
                          << " (TLS, certificate " << at.TrustFingerprint << " trusted for the run)"
                          << std::endl;
            }
        } else {
            std::cerr << "zonari-cli: the demo runs without a hub: " << error << std::endl;
        }
        code = RunCliOnLine(options, true, true, eventSeconds, hub.get());
        hub.reset();
        if (code == 130) {
            code = 0; // the demo ends when the user says so
        }
    }
    sim.Stop();
    if (!home.empty()) {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    const std::string usage =
        std::string(CliUsageText) + CliReportUsageText + CliMonitorUsageText + CliHubUsageText;
    if (const auto code = AnswerGnuOptions(argc, argv, "zonari-cli", usage)) {
        return *code;
    }
    if (argc > 1 && std::string(argv[1]) == "compare") {
        return RunCliCompare(argc, argv, usage); // two files, no line
    }
    std::string error;
    const auto options = ParseCliOptions(argc, argv, error);
    if (!options) {
        std::cerr << "zonari-cli: " << error << "\n" << usage;
        return 2;
    }
    const fs::path bin = OwnFolder(argv[0]);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    if (options->Command == CC_Demo) {
        // The home is chosen before the program folder is first looked at.
        int fakeArgc = 1;
        QCoreApplication app(fakeArgc, argv);
        return RunDemo(*options, bin);
    }
    if (options->Command == CC_Report) {
        return RunCliReport(*options, argv);
    }
    int fakeArgc = 1;
    QCoreApplication app(fakeArgc, argv);
    const bool scan = options->Command == CC_Scan;
    const bool stats = options->Command == CC_Stats;
    const double eventSeconds = scan ? 0 : options->Seconds.value_or(stats ? 10 : 0);
    TCliOptions run = *options;
    if (!scan) {
        run.Seconds.reset(); // for events S bounds the following, not a search
    }
    if (run.Hub.Given) {
        return RunCliOnHub(run, scan, !scan, eventSeconds);
    }
    return RunCliOnLine(run, scan, !scan && !stats, eventSeconds);
}
