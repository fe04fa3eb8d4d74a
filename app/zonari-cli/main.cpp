// zonari-cli: scan a line, follow its events, or run the demo against velta-sim.

#include "CliOptions.h"
#include "CliRun.h"
#include "HubRun.h"
#include "SimHub.h"
#include "SimHubScenarioJson.h"

#include <QCoreApplication>
#include <QProcess>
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

// A temporary program home holding the data files of the installed program folder, so
// that the demo leaves the user's settings, registry values and logs alone.
bool MakeDemoHome(const fs::path& bin, fs::path& home) {
    std::string pattern = (fs::temp_directory_path() / "zonari-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    home = pattern;
    std::error_code ec;
    for (const char* name : {"zonari.bin", "CrParam.xml", "maraPrC.xml", "velta.ini"}) {
        if (fs::exists(bin / name)) {
            fs::copy_file(bin / name, home / name, ec);
        }
    }
    if (fs::exists(bin / "Lang")) {
        fs::copy(bin / "Lang", home / "Lang", fs::copy_options::recursive, ec);
    }
    ::setenv("ZONARI_HOME", home.c_str(), 1);
    ::setenv("ZONARI_REGISTRY", (home / "registry.ini").c_str(), 1);
    return true;
}

int RunDemo(TCliOptions options, const fs::path& bin) {
    fs::path home;
    if (!MakeDemoHome(bin, home)) {
        std::cerr << "zonari-cli: cannot create a temporary program home" << std::endl;
        return 1;
    }
    QProcess sim;
    sim.setProgram(QString::fromStdString((bin / "velta-sim").string()));
    sim.setArguments({"--pty"});
    sim.setStandardErrorFile(QProcess::nullDevice());
    sim.start();
    std::string ptyPath;
    if (sim.waitForStarted(10000)) {
        while (ptyPath.empty() && sim.state() == QProcess::Running && sim.waitForReadyRead(10000)) {
            if (sim.canReadLine()) {
                ptyPath = sim.readLine().trimmed().toStdString();
            }
        }
    }
    int code = 1;
    if (ptyPath.empty()) {
        std::cerr << "zonari-cli: velta-sim did not start (" << (bin / "velta-sim").string() << ")"
                  << std::endl;
    } else {
        if (!options.Json) {
            std::cout << "demo: velta-sim serves the line on " << ptyPath << ", program home "
                      << home.string() << std::endl;
        }
        options.SerialPath = ptyPath;
        options.Port = 1;
        const double eventSeconds = options.Seconds.value_or(30);
        options.Seconds.reset(); // S is the time for events; the search runs to its end
        // A simulated hub over TLS in this process, its certificate trusted for the run.
        std::unique_ptr<THubSim> hubSim;
        std::unique_ptr<THubCliSession> hub;
        try {
            const TSimHub scenario = LoadSimHubFile((bin / "sim" / "hub-demo.json").string());
            THubSimOptions simOptions;
            simOptions.FTls = THubSimOptions::TLS_SELF_SIGNED;
            hubSim = std::make_unique<THubSim>(scenario, simOptions);
            std::string error;
            if (hubSim->Start(&error)) {
                TCliHubOptions at;
                at.Given = true;
                at.Host = "127.0.0.1";
                at.Port = hubSim->Port();
                at.Tls = true;
                at.Login = scenario.FLogin;
                at.TrustFingerprint = hubSim->Fingerprint();
                hub = std::make_unique<THubCliSession>(at, scenario.FPassword, "");
                if (!options.Json) {
                    std::cout << "demo: a simulated hub serves on 127.0.0.1:" << at.Port
                              << " (TLS, certificate " << at.TrustFingerprint
                              << " trusted for the run)" << std::endl;
                }
            } else {
                std::cerr << "zonari-cli: the demo runs without a hub: " << error << std::endl;
            }
        } catch (const std::exception& e) {
            std::cerr << "zonari-cli: the demo runs without a hub: " << e.what() << std::endl;
        }
        code = RunCliOnLine(options, true, true, eventSeconds, hub.get());
        hub.reset();
        hubSim.reset();
        if (code == 130) {
            code = 0; // the demo ends when the user says so
        }
    }
    sim.terminate();
    if (!sim.waitForFinished(5000)) {
        sim.kill();
        sim.waitForFinished(2000);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = ParseCliOptions(argc, argv, error);
    if (!options) {
        std::cerr << "zonari-cli: " << error << "\n" << CliUsageText << CliHubUsageText;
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
    int fakeArgc = 1;
    QCoreApplication app(fakeArgc, argv);
    const bool scan = options->Command == CC_Scan;
    const double eventSeconds = scan ? 0 : options->Seconds.value_or(0);
    TCliOptions run = *options;
    if (!scan) {
        run.Seconds.reset(); // for events S bounds the following, not a search
    }
    if (run.Hub.Given) {
        return RunCliOnHub(run, scan, !scan, eventSeconds);
    }
    return RunCliOnLine(run, scan, !scan, eventSeconds);
}
