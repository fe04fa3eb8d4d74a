/*
 * Builds the demo's surroundings: a temporary program home holding copies of the data files in
 * `bin`, a velta-sim process whose first output line names the pseudo-terminal it serves, and a
 * line-settings source that points one port at that terminal. PrepareDemoFolders makes the
 * temporary home only for a program that is not installed, and DemoDataFolder picks the scenario
 * folder by the same test.
 */
#include "local/DemoLine.h"

#include "common/ProgramLayout.h"
#include "common/Registry.h"

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

bool MakeDemoHome(const fs::path& bin, fs::path& home) {
    std::string pattern = (fs::temp_directory_path() / "zonari-demo-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside the buffer, so after this call `pattern` holds
    // the path of the folder it made.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    home = pattern;
    std::error_code ec;
    for (const char* name : {"zonari.bin", "CrParam.xml", "maraPrC.xml", "velta.ini"}) {
        if (fs::exists(bin / name)) {
            // A file that fails to copy only sets `ec`; the home is still returned as made.
            fs::copy_file(bin / name, home / name, ec);
        }
    }
    // The Lang folder is copied whole, subfolders included; a failed copy is ignored like the
    // files above.
    if (fs::exists(bin / "Lang")) {
        fs::copy(bin / "Lang", home / "Lang", fs::copy_options::recursive, ec);
    }
    ::setenv("ZONARI_HOME", home.c_str(), 1);
    ::setenv("ZONARI_REGISTRY", (home / "registry.ini").c_str(), 1);
    return true;
}

bool PrepareDemoFolders(const fs::path& bin, fs::path& home) {
    // Cleared first so that an installed program returns with `home` empty, which is how the
    // caller tells the two cases apart.
    home.clear();
    if (DetectProgramLayout().Installed) {
        return true;
    }
    return MakeDemoHome(bin, home);
}

fs::path DemoDataFolder(const fs::path& bin) {
    const TProgramLayout layout = DetectProgramLayout();
    return layout.Installed ? fs::path(layout.ShareFolder) : bin;
}

TDemoSimulator::~TDemoSimulator() {
    Stop();
}

std::string TDemoSimulator::Start(const fs::path& bin, int waitMs) {
    FProcess.setProgram(QString::fromStdString((bin / "velta-sim").string()));
    FProcess.setArguments({"--pty"});
    FProcess.setStandardErrorFile(QProcess::nullDevice());
    FProcess.start();
    std::string ptyPath;
    // `waitMs` bounds each wait on its own, so several reads of output can take longer than one
    // `waitMs` in all.
    if (FProcess.waitForStarted(waitMs)) {
        // The loop ends on the first non-empty line, when the process exits, or when no output
        // comes within `waitMs`; an empty line keeps it reading.
        while (ptyPath.empty() && FProcess.state() == QProcess::Running &&
               FProcess.waitForReadyRead(waitMs)) {
            if (FProcess.canReadLine()) {
                ptyPath = FProcess.readLine().trimmed().toStdString();
            }
        }
    }
    return ptyPath;
}

void TDemoSimulator::Stop() {
    if (FProcess.state() == QProcess::NotRunning) {
        return;
    }
    // A polite stop is tried first; only a process still alive after 5 s is killed, with 2 s more
    // to be reaped.
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(2000);
    }
}

TLineSettingsSource SerialLineSettings(int port, const std::string& devicePath) {
    TRegistryStore& reg = TRegistryStore::Default();
    reg.KeepChangesInMemory();
    TLineSettingsSource source = RegistryLineSettings(reg);
    // The previous Read is captured by copy and called for every port, so each port other than
    // `port` keeps the user's settings unchanged.
    source.Read = [read = source.Read, port, devicePath](int asked) {
        TLineSettings settings = read(asked);
        if (asked != port) {
            return settings;
        }
        TLineTransportSettings& transport = settings.Transport;
        // Dropping the converters and forcing the COM-port work type makes the line open
        // `devicePath` rather than any Ethernet or XML-RPC transport the registry names.
        transport.Ethernet.Converters.clear();
        transport.WorkType = ObmenComPort;
        transport.DevicePath = devicePath;
        return settings;
    };
    return source;
}
