#pragma once
// The demo: a temporary program home holding the data files of the program folder, and
// velta-sim serving a simulated line on a pseudo-terminal. zonari and zonari-cli both run
// it, so that a newcomer sees devices without hardware and the user's own settings,
// registry values and logs are left alone.

#include "local/LineSettingsStore.h"

#include <QProcess>
#include <filesystem>
#include <string>

// Makes the home and points ZONARI_HOME and ZONARI_REGISTRY at it; before anything looks
// at the program folder. False when no temporary folder could be made.
bool MakeDemoHome(const std::filesystem::path& bin, std::filesystem::path& home);

// The demo's folders for the program in `bin`. A portable program gets a temporary home
// (MakeDemoHome). An installed one has no data files in `bin` to copy and runs in the
// user's own folders: settings and logs where the installed program keeps them, the line
// settings in memory only; `home` stays empty.
bool PrepareDemoFolders(const std::filesystem::path& bin, std::filesystem::path& home);

// Where the demo finds the simulator's scenarios ("sim/"): bin, or the shared data folder
// of an installed program.
std::filesystem::path DemoDataFolder(const std::filesystem::path& bin);

class TDemoSimulator {
public:
    TDemoSimulator() = default;
    ~TDemoSimulator();
    TDemoSimulator(const TDemoSimulator&) = delete;
    TDemoSimulator& operator=(const TDemoSimulator&) = delete;

    // Starts bin/velta-sim on a pseudo-terminal; the pty's path, or empty when it did not
    // start within the wait.
    std::string Start(const std::filesystem::path& bin, int waitMs = 10000);
    void Stop();

private:
    QProcess FProcess;
};

// The user's line settings, with `port` served by the device at `devicePath` and nothing
// else; the registry store keeps its changes in memory, so nothing the engine writes back
// reaches the user's registry file.
TLineSettingsSource SerialLineSettings(int port, const std::string& devicePath);
