#pragma once
// The command line of the desktop program: without arguments the program starts as the
// user's tool; --demo starts the simulated line and hub in a temporary home; --screenshot
// writes a PNG of a window after a while and ends the program; --seconds ends the demo.

#include <optional>
#include <string>

struct TAppOptions {
    bool Demo = false;
    std::string Screenshot;      // PNG file, empty: none
    double AfterSeconds = 20;    // when the screenshot is taken
    int Language = 0;            // for this run only (1 Russian, 2 English); 0: the user's
    std::string Window = "main"; // or "devices", "zones" (the zone selection window), "trends"
    double Seconds = 0;          // the demo ends after so long; 0: when the user closes it
};

inline constexpr const char* AppUsageText =
    "usage: zonari [--language N] [--demo [--seconds S] [--screenshot FILE [--after S] "
    "[--window main|devices|zones|trends]]]\n";

// Nothing (and the reason in `error`) for a command line it does not understand.
std::optional<TAppOptions> ParseAppOptions(int argc, char** argv, std::string& error);
