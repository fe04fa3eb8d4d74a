#pragma once
// The options of `zonari-cli monitor`: --capture FILE.pcapng, --frames N, and what the
// monitor needs of the line (it reads the frames of a line the program drives itself).

#include <cstdint>
#include <string>
#include <vector>

struct TCliMonitorOptions {
    std::string CapturePath;      // --capture; empty: no capture file
    std::uint64_t FrameLimit = 0; // --frames; 0: no limit
};

enum EMonitorOptionParse { MOP_NotMonitor, MOP_Taken, MOP_Error };

// Takes args[i] (and its value) when it is a monitor option.
EMonitorOptionParse ParseMonitorOption(const std::vector<std::string>& args, std::size_t& i,
                                       TCliMonitorOptions& monitor, std::string& error);

// Empty when the monitor can show the line; else why not. A hub passes device commands
// and answers, never the frames of its lines; a console link carries packets of its own.
std::string MonitorLineProblem(bool hub, bool consoleMode);

extern const char* CliMonitorUsageText;
