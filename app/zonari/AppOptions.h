#pragma once
// The command line of the desktop program: without arguments the program starts as the
// user's tool; --demo starts the simulated line and hub in a temporary home; --screenshot
// writes a PNG of a window after a while and ends the program; --seconds ends the demo;
// --demo-line and --demo-hub run the demo against a velta-sim started by hand, which can
// then be stopped and started again under the running program.

#include <optional>
#include <string>

struct TAppOptions {
    bool Demo = false;
    std::string Screenshot;      // PNG file, empty: none
    double AfterSeconds = 20;    // when the screenshot is taken
    int Language = 0;            // for this run only (1 Russian, 2 English); 0: the user's
    std::string Window = "main"; // or "devices", "zones" (the zone selection window), "trends"
    double Seconds = 0;          // the demo ends after so long; 0: when the user closes it
    std::string DemoLine;        // serial path of the demo line; empty: its own velta-sim
    std::string DemoHubHost;     // a velta-sim hub (TLS, sim/hub-demo.json); empty: its own
    int DemoHubPort = 0;
    std::string DemoHubCertificate; // MD5 fingerprint of that hub, trusted for the run
};

inline constexpr const char* AppUsageText =
    "usage: zonari [--language N] [--demo [--seconds S] [--screenshot FILE [--after S] "
    "[--window main|devices|zones|trends]] [--demo-line PATH] [--demo-hub HOST:PORT "
    "--trust-certificate MD5]]\n";

// Nothing (and the reason in `error`) for a command line it does not understand.
std::optional<TAppOptions> ParseAppOptions(int argc, char** argv, std::string& error);
